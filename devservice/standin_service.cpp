#include "devservice/standin_service.h"

#include <httplib.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "devservice/catalogue.h"
#include "devservice/sign_in_page.h"
#include "http/form_urlencoded.h"

namespace orvale_standin {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

// One value serves as both termsVersion and privacyVersion in the bootstrap config.
constexpr const char* kTermsVersion = "2024-06";
// Offered as latestVersion whenever the scenario offers any update, and as minimumVersion only
// when that update is mandatory.
constexpr const char* kLatestVersion = "0.2.0";

// Base64url without padding. Bits collect in buffer and leave six at a time, and only the low bits
// are ever masked out, so older bits shifting off the top do no harm. Example: 24 bytes are 192
// bits, which give exactly 32 characters.
std::string base64url(const unsigned char* bytes, std::size_t n) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < n; ++i) {
    buffer = (buffer << 8) | bytes[i];
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(buffer >> bits) & 63]);
    }
  }
  // Leftover bits are padded on the right with zeros. For the 32-byte SHA-256 digest, 256 bits
  // give 42 full characters plus 4 bits, so the result has 43 characters.
  if (bits > 0) out.push_back(kAlphabet[(buffer << (6 - bits)) & 63]);
  return out;
}

// Yields the prefix followed by 32 base64url characters, for example "at_" plus 32. The states,
// codes and tokens that these prefixes mark are told apart only by their prefix and their random
// part.
std::string random_token(const char* prefix) {
  unsigned char bytes[24];
  RAND_bytes(bytes, sizeof bytes);
  return std::string(prefix) + base64url(bytes, sizeof bytes);
}

// Produces the code-challenge form of a verifier: the SHA-256 of its bytes in unpadded base64url.
// The callback compares it with the challenge stored when the sign-in URL was handed out.
std::string s256(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64url(digest, sizeof digest);
}

void send_json(httplib::Response& res, int status, const OJson& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void send_error(httplib::Response& res, int status, const std::string& message) {
  send_json(res, status, OJson{{"error", message}});
}

// Successful answers are wrapped as {"data": ...} with status 200. Errors from send_error carry
// {"error": message} instead.
void send_data(httplib::Response& res, const OJson& data) {
  OJson body;
  body["data"] = data;
  send_json(res, 200, body);
}

std::optional<Json> json_body(const httplib::Request& req) {
  // Parsing without exceptions turns bad JSON into a discarded value. A body that is valid JSON
  // but not an object is refused the same way.
  Json parsed = Json::parse(req.body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// A present but empty string still counts as present. Only an absent or non-string member yields
// nothing.
std::optional<std::string> text_member(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The query string exactly as it came, without the "?".
std::string raw_query(const httplib::Request& req) {
  // The query is taken undecoded from the request target, so recorded queries keep the exact
  // encoding the client sent.
  const auto mark = req.target.find('?');
  return mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
}

// A reply set by reply() for a path. It replaces the handler's answer completely: status, body and
// content type.
struct CannedReply {
  int status;
  std::string body;
  std::string content_type;
};

// Holds only profile members that PATCH /api/users/me accepted. user_json reads ten fixed keys
// from it.
struct Profile {
  std::map<std::string, Json> members;  // camelCase key -> value
};

// One sign-in in progress, filed under its state. The challenge comes from the URL request, and
// the code is generated alongside it.
struct PendingSignIn {
  std::string challenge;
  std::string code;
};

}  // namespace

// State shared by the handler threads. Every member from mu down is read and written only while mu
// is held.
struct StandinService::Impl {
  Scenario scenario;
  httplib::Server server;
  std::thread thread;
  std::uint16_t port = 0;

  mutable std::mutex mu;
  std::map<std::string, PendingSignIn> pending;  // by state
  std::set<std::string> access_tokens;
  // Each refresh token maps to the access token issued with it, so a refresh or logout can revoke
  // the pair together.
  std::map<std::string, std::string> refresh_tokens;  // refresh -> its access token
  Profile profile;
  std::string last_login_at;
  Received received;
  // Forced error statuses by route path. A path that is absent is not refused.
  std::map<std::string, int> refusals;
  std::map<std::string, CannedReply> canned_replies;
  std::map<std::string, std::function<void()>> hooks;
  std::map<std::string, std::function<void()>> after_hooks;

  // Terms acceptance starts from the scenario, so a signed-in bootstrap reports terms acceptance
  // as required only if the scenario did not mark the terms as accepted.
  explicit Impl(Scenario s) : scenario(std::move(s)) {
    received.terms_accepted = scenario.terms_accepted;
  }

  // Uses the port chosen by start(). Before start this reads port 0.
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

  // --- records -----------------------------------------------------------

  OJson user_json() const {
    // The identity fields are fixed. Of the ten profile keys, one never set comes out as null,
    // except musicStyles and eventTypes, which come out as empty arrays.
    OJson u;
    u["id"] = "usr_standin_0001";
    u["spotifyId"] = "standin-dj";
    u["email"] = "dj.local@example.com";
    u["displayName"] = "DJ Local";
    u["avatarUrl"] = nullptr;
    u["country"] = "BR";
    u["roles"] = {"user"};
    u["locale"] = "pt-BR";
    u["lastLoginAt"] = last_login_at.empty() ? OJson(nullptr) : OJson(last_login_at);
    static const char* kProfileKeys[] = {
        "artistName",    "city",           "bio",          "musicStyles", "eventTypes",
        "linkInstagram", "linkSoundcloud", "linkMixcloud", "linkYoutube", "linkWebsite"};
    for (const char* key : kProfileKeys) {
      auto it = profile.members.find(key);
      const bool list = std::string(key) == "musicStyles" || std::string(key) == "eventTypes";
      u[key] = it != profile.members.end() ? OJson(it->second)
                                           : (list ? OJson::array() : OJson(nullptr));
    }
    return u;
  }

  OJson session_json(const std::string& access, const std::string& refresh) const {
    OJson d;
    d["user"] = user_json();
    d["accessToken"] = access;
    d["refreshToken"] = refresh;
    return d;
  }

  // A new token pair; the caller holds mu.
  OJson new_session() {
    // Both new tokens become live at once. Callers must hold mu because this writes both token
    // tables.
    const std::string access = random_token("at_");
    const std::string refresh = random_token("rt_");
    access_tokens.insert(access);
    refresh_tokens[refresh] = access;
    return session_json(access, refresh);
  }

  bool authorised(const httplib::Request& req) const {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // The header must begin with exactly "Bearer ", case included, and the remainder must be a
    // live access token. Callers hold mu.
    return header.rfind(prefix, 0) == 0 && access_tokens.count(header.substr(prefix.size())) > 0;
  }

  OJson version_check(const std::string& current) const {
    OJson v;
    // Without an offer, latest and minimum echo the caller's version and the download fields are
    // null. Example: with current 0.1.0 and an optional offer, updateAvailable is true, mandatory
    // is false, latest is 0.2.0 and minimum stays 0.1.0.
    const bool offer = scenario.update != UpdateOffer::none;
    v["updateAvailable"] = offer;
    v["mandatory"] = scenario.update == UpdateOffer::mandatory;
    v["currentVersion"] = current;
    v["latestVersion"] = offer ? kLatestVersion : current;
    v["minimumVersion"] = scenario.update == UpdateOffer::mandatory ? kLatestVersion : current;
    v["downloadUrl"] =
        offer ? OJson(origin() + "/standin/downloads/orvale-" + kLatestVersion) : OJson(nullptr);
    v["fileName"] =
        offer ? OJson(std::string("orvale-") + kLatestVersion + ".tar.gz") : OJson(nullptr);
    v["fileSize"] = offer ? OJson(1048576) : OJson(nullptr);
    v["checksum"] = nullptr;
    v["releaseNotes"] = offer ? OJson("Melhorias de estabilidade.") : OJson(nullptr);
    v["publishedAt"] = offer ? OJson("2026-01-15T12:00:00Z") : OJson(nullptr);
    return v;
  }

  // The service counts as available exactly when the scenario has no maintenance message. The user
  // is filled in only when signed in, and termsAcceptanceRequired is true only for a signed-in
  // caller whose terms are not yet accepted.
  OJson bootstrap_data(const std::string& version, bool signed_in) const {
    OJson service;
    service["available"] = !scenario.maintenance_message.has_value();
    service["maintenanceMessage"] =
        scenario.maintenance_message ? OJson(*scenario.maintenance_message) : OJson(nullptr);
    OJson config;
    config["loginEnabled"] = true;
    config["downloadsEnabled"] = true;
    config["soulseekEnabled"] = true;
    config["youtubeEnabled"] = true;
    config["telemetryEnabled"] = false;
    config["termsVersion"] = kTermsVersion;
    config["privacyVersion"] = kTermsVersion;
    config["experimentalFeatures"] = OJson::array();
    config["supportUrl"] = origin() + "/standin/support";
    config["termsUrl"] = origin() + "/standin/terms";
    config["privacyUrl"] = origin() + "/standin/privacy";
    OJson d;
    d["service"] = service;
    d["user"] = signed_in ? user_json() : OJson(nullptr);
    d["config"] = config;
    d["versionCheck"] = version_check(version);
    d["termsAcceptanceRequired"] = signed_in && !received.terms_accepted;
    return d;
  }

  // --- routes ------------------------------------------------------------

  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Runs the test knobs first: a hook, then a forced refusal.
  Handler guarded(const std::string& path, Handler handler) {
    // The knobs are copied under mu and the lock is released before the hook runs, so a hook may
    // itself call before, refuse or reply without deadlocking. Order: before-hook, then canned
    // reply, then refusal, then the real handler. The after-hook runs only when the real handler
    // ran.
    return [this, path, handler](const httplib::Request& req, httplib::Response& res) {
      std::function<void()> hook;
      std::function<void()> after_hook;
      int refusal = 0;
      std::optional<CannedReply> canned;
      {
        std::lock_guard lock(mu);
        if (auto it = hooks.find(path); it != hooks.end()) hook = it->second;
        if (auto it = after_hooks.find(path); it != after_hooks.end()) after_hook = it->second;
        if (auto it = refusals.find(path); it != refusals.end()) refusal = it->second;
        if (auto it = canned_replies.find(path); it != canned_replies.end()) canned = it->second;
        // Resolve queries are recorded before the canned and refusal checks, so they are counted
        // even when the real handler never runs.
        if (path == "/api/spotify/resolve") received.resolve_queries.push_back(raw_query(req));
      }
      if (hook) hook();
      if (canned) {
        res.status = canned->status;
        res.set_content(canned->body, canned->content_type);
        return;
      }
      if (refusal != 0) {
        // A refused refresh still counts as a refresh, just as one the handler rejects does.
        if (path == "/api/auth/refresh") {
          std::lock_guard lock(mu);
          ++received.refreshes;
        }
        send_error(res, refusal, "recusado pelo servi\xC3\xA7o local");
        return;
      }
      handler(req, res);
      if (after_hook) after_hook();
    };
  }

  void routes() {
    server.Get("/api/auth/spotify/url",
               guarded("/api/auth/spotify/url", [this](auto& req, auto& res) {
                 const std::string challenge = req.get_param_value("codeChallenge");
                 if (challenge.empty()) return send_error(res, 400, "codeChallenge ausente");
                 const std::string state = random_token("st_");
                 std::lock_guard lock(mu);
                 pending[state] = {challenge, random_token("code_")};
                 send_data(res, OJson{{"url", origin() + "/standin/signin?state=" +
                                                  orvale_app_lib::http::form_encode(state)},
                                      {"state", state}});
               }));

    // Not guarded, so knobs never apply here. An unknown state gets a 404 page. A known one gets a
    // page built from the scenario's login port, the pending code and the state.
    server.Get("/standin/signin", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string state = req.get_param_value("state");
      std::lock_guard lock(mu);
      auto it = pending.find(state);
      if (it == pending.end()) {
        res.status = 404;
        res.set_content("<p>Pedido de login desconhecido.</p>", "text/html; charset=utf-8");
        return;
      }
      res.set_content(sign_in_page(scenario.login_port, it->second.code, state),
                      "text/html; charset=utf-8");
    });

    server.Post("/api/auth/spotify/callback",
                guarded("/api/auth/spotify/callback", [this](auto& req, auto& res) {
                  auto body = json_body(req);
                  if (!body) return send_error(res, 400, "corpo inv\xC3\xA1lido");
                  static const char* kKeys[] = {"code",           "state",    "codeVerifier",
                                                "installationId", "platform", "arch",
                                                "appVersion"};
                  // All seven members must be strings. The first one missing, in this order, is
                  // named in the 400.
                  for (const char* key : kKeys) {
                    if (!text_member(*body, key))
                      return send_error(res, 400, std::string("campo ausente: ") + key);
                  }
                  std::lock_guard lock(mu);
                  // The raw body is recorded before the state, code and verifier checks, so failed
                  // exchanges also count toward signIns.
                  received.sign_in_exchanges.push_back(req.body);
                  auto it = pending.find(*text_member(*body, "state"));
                  // The state must be pending, the code must match, and the verifier's S256 form
                  // must equal the stored challenge. The pending entry is erased only on success,
                  // so a failed attempt can be retried with the same state.
                  if (it == pending.end() || it->second.code != *text_member(*body, "code") ||
                      it->second.challenge != s256(*text_member(*body, "codeVerifier"))) {
                    return send_error(res, 401,
                                      "c\xC3\xB3"
                                      "digo de login inv\xC3\xA1lido");
                  }
                  pending.erase(it);
                  last_login_at = "2026-01-20T10:00:00Z";
                  send_data(res, new_session());
                }));

    server.Post("/api/auth/refresh", guarded("/api/auth/refresh", [this](auto& req, auto& res) {
                  auto body = json_body(req);
                  std::lock_guard lock(mu);
                  // Every call is counted, including ones with an unparsable body or an unknown
                  // token.
                  ++received.refreshes;
                  auto token = body ? text_member(*body, "refreshToken") : std::nullopt;
                  auto it = token ? refresh_tokens.find(*token) : refresh_tokens.end();
                  if (it == refresh_tokens.end())
                    return send_error(res, 401, "sess\xC3\xA3o inv\xC3\xA1lida");
                  // Refresh tokens are used once: the old pair goes, a new one comes.
                  access_tokens.erase(it->second);
                  refresh_tokens.erase(it);
                  send_data(res, new_session());
                }));

    // Always answers 204. An unknown or missing refresh token leaves the tables untouched, and a
    // known one revokes its access token too.
    server.Post("/api/auth/logout", guarded("/api/auth/logout", [this](auto& req, auto& res) {
                  auto body = json_body(req);
                  std::lock_guard lock(mu);
                  ++received.logouts;
                  if (auto token = body ? text_member(*body, "refreshToken") : std::nullopt) {
                    if (auto it = refresh_tokens.find(*token); it != refresh_tokens.end()) {
                      access_tokens.erase(it->second);
                      refresh_tokens.erase(it);
                    }
                  }
                  res.status = 204;
                }));

    server.Get("/api/app-config/bootstrap",
               guarded("/api/app-config/bootstrap", [this](auto& req, auto& res) {
                 std::lock_guard lock(mu);
                 const bool signed_in = authorised(req);
                 // Each bootstrap records its raw query and whether it carried a live bearer
                 // token, at matching positions in two lists.
                 received.bootstrap_queries.push_back(raw_query(req));
                 received.bootstrap_authorised.push_back(signed_in);
                 send_data(res, bootstrap_data(req.get_param_value("version"), signed_in));
               }));

    server.Post("/api/app-config/accept-terms",
                guarded("/api/app-config/accept-terms", [this](auto& req, auto& res) {
                  std::lock_guard lock(mu);
                  if (!authorised(req)) return send_error(res, 401, "n\xC3\xA3o autorizado");
                  received.terms_accepted = true;
                  res.status = 204;
                }));

    // The whole body is recorded before any checks. Only musicStyles and eventTypes (which need
    // arrays), artistName, city, bio and keys starting with "link" (which need strings) are
    // stored, and others are skipped. On a type error, keys stored earlier in the same body stay
    // stored. A "link" key outside user_json's list is stored but never shown.
    server.Patch("/api/users/me", guarded("/api/users/me", [this](auto& req, auto& res) {
                   auto body = json_body(req);
                   std::lock_guard lock(mu);
                   if (!authorised(req)) return send_error(res, 401, "n\xC3\xA3o autorizado");
                   if (!body) return send_error(res, 400, "corpo inv\xC3\xA1lido");
                   received.profile_updates.push_back(*body);
                   for (auto& [key, value] : body->items()) {
                     const bool list = key == "musicStyles" || key == "eventTypes";
                     const bool known = list || key == "artistName" || key == "city" ||
                                        key == "bio" || key.rfind("link", 0) == 0;
                     if (!known) continue;
                     if (list ? !value.is_array() : !value.is_string()) {
                       return send_error(res, 400, "tipo inv\xC3\xA1lido: " + key);
                     }
                     profile.members[key] = value;
                   }
                   send_data(res, user_json());
                 }));

    server.Put("/api/library/tracks", guarded("/api/library/tracks", [this](auto& req, auto& res) {
                 auto body = json_body(req);
                 std::lock_guard lock(mu);
                 if (!authorised(req)) return send_error(res, 401, "n\xC3\xA3o autorizado");
                 // The body must be an object with a "tracks" array. The reply reports how many
                 // entries it held.
                 if (!body || !body->contains("tracks") || !(*body)["tracks"].is_array()) {
                   return send_error(res, 400, "corpo inv\xC3\xA1lido");
                 }
                 received.library_uploads.push_back(*body);
                 send_data(res, OJson{{"received", (*body)["tracks"].size()}});
               }));

    server.Get("/api/spotify/resolve",
               guarded("/api/spotify/resolve", [this](auto& req, auto& res) {
                 {
                   // The lock covers only the token check. It is released before the lookup so the
                   // answer can be built without holding mu.
                   std::lock_guard lock(mu);
                   if (!authorised(req))
                     return send_error(res, 401, "Sess\xC3\xA3o inv\xC3\xA1lida.");
                 }
                 const auto answer = resolve(req.get_param_value("url"));
                 send_json(res, answer.status, answer.body);
               }));

    // The pages the bootstrap's links lead to.
    server.Get(R"(/standin/(terms|privacy|support|downloads/.+))",
               [](const httplib::Request& req, httplib::Response& res) {
                 res.set_content(
                     "<!doctype html><meta charset=\"utf-8\"><p>Servi\xC3\xA7o local de "
                     "desenvolvimento: " +
                         req.matches[1].str() + ".</p>\n",
                     "text/html; charset=utf-8");
               });

    // Sign-ins and bootstraps are reported as counts, while library uploads and profile updates
    // come back as the recorded bodies.
    server.Get("/standin/received", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mu);
      OJson r;
      r["signIns"] = received.sign_in_exchanges.size();
      r["bootstraps"] = received.bootstrap_queries.size();
      r["libraryUploads"] = received.library_uploads;
      r["profileUpdates"] = received.profile_updates;
      r["refreshes"] = received.refreshes;
      r["logouts"] = received.logouts;
      r["termsAccepted"] = received.terms_accepted;
      send_json(res, 200, r);
    });
  }
};

StandinService::StandinService(Scenario scenario)
    : impl_(std::make_unique<Impl>(std::move(scenario))) {
  // Routes are registered once, here, before start can begin serving.
  impl_->routes();
}

StandinService::~StandinService() { stop(); }

bool StandinService::start(std::uint16_t port) {
  // Port 0 asks the server for any free port. A failed fixed bind maps to -1, so any non-positive
  // result means failure.
  const int bound = port == 0 ? impl_->server.bind_to_any_port("127.0.0.1")
                              : (impl_->server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) return false;
  impl_->port = static_cast<std::uint16_t>(bound);
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() is a no-op until the loop runs, so wait for it.
  while (!impl_->server.is_running()) std::this_thread::yield();
  return true;
}

// Runs from the destructor too. Joining only when the thread is joinable lets a second call, or a
// call after a failed start, skip the join.
void StandinService::stop() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::uint16_t StandinService::port() const { return impl_->port; }

// The API base is the origin plus /api, which is how every route above is rooted.
std::string StandinService::base_url() const { return impl_->origin() + "/api"; }

// Returns a copy taken under mu, so the caller sees a consistent snapshot.
Received StandinService::received() const {
  std::lock_guard lock(impl_->mu);
  return impl_->received;
}

// Lists the refresh tokens still live, in key order, without their access tokens.
std::vector<std::string> StandinService::live_refresh_tokens() const {
  std::lock_guard lock(impl_->mu);
  std::vector<std::string> out;
  for (const auto& [refresh, access] : impl_->refresh_tokens) out.push_back(refresh);
  return out;
}

// Mints a live pair with no sign-in and returns only the refresh token. Its access token becomes
// valid too.
std::string StandinService::issue_session() {
  std::lock_guard lock(impl_->mu);
  return impl_->new_session()["refreshToken"].get<std::string>();
}

// Status 0 clears the refusal for the path. Any other status replaces the current one.
void StandinService::refuse(const std::string& path, int status) {
  std::lock_guard lock(impl_->mu);
  if (status == 0) {
    impl_->refusals.erase(path);
  } else {
    impl_->refusals[path] = status;
  }
}

// As with refuse, status 0 removes the canned reply. Otherwise the new reply overwrites any
// earlier one for the path.
void StandinService::reply(const std::string& path, int status, std::string body,
                           std::string content_type) {
  std::lock_guard lock(impl_->mu);
  if (status == 0) {
    impl_->canned_replies.erase(path);
  } else {
    impl_->canned_replies[path] = {status, std::move(body), std::move(content_type)};
  }
}

// Replaces any hook already set for the path. Passing an empty function turns the hook off,
// because guarded checks it before calling.
void StandinService::before(const std::string& path, std::function<void()> hook) {
  std::lock_guard lock(impl_->mu);
  impl_->hooks[path] = std::move(hook);
}

void StandinService::after(const std::string& path, std::function<void()> hook) {
  std::lock_guard lock(impl_->mu);
  impl_->after_hooks[path] = std::move(hook);
}

}  // namespace orvale_standin
