// Needs a keychain: run under tools/with-session.sh.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "account/accept_terms.h"
#include "account/bootstrap.h"
#include "account/login.h"
#include "account/update_profile.h"
#include "secrets/secrets.h"
#include "support/account_session.h"
#include "support/browser_app.h"
#include "support/http_double.h"
#include "support/loopback.h"

namespace orvale_app_lib::account {
namespace {

using namespace std::chrono_literals;

// The user record the scripted service answers with, holding only the keys the parser accepts as a
// minimum.
constexpr const char* kUser =
    R"({"id":"u1","spotifyId":"sp","displayName":"DJ","roles":[],"locale":"pt-BR"})";
constexpr const char* kConfig =
    R"({"loginEnabled":true,"downloadsEnabled":true,"soulseekEnabled":true,"youtubeEnabled":true,
        "telemetryEnabled":false,"termsVersion":"1","privacyVersion":"1","experimentalFeatures":[]})";

// extra is spliced in before the closing braces, so it must start with a comma; config can be
// replaced to leave a key out.
std::string bootstrap_body(const std::string& extra = "", const std::string& config = kConfig) {
  return R"({"data":{"service":{"available":true},"config":)" + config +
         R"(,"termsAcceptanceRequired":false)" + extra + "}}";
}

// A service double that answers each "METHOD /path" as the test scripted it
// and remembers what it was sent.
class ScriptedService {
 public:
  struct Answer {
    // The default status is 200; an empty body means no content is set at all.
    int status = 200;
    std::string body;
  };
  struct Seen {
    std::string method, path, authorization;
  };

  ScriptedService() {
    // The handler runs on server threads while the test thread calls answer() and seen(), so both
    // take mu_; a route no test scripted gets a 404.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      // Every request is recorded, scripted or not, with its authorization header, which reads
      // empty when absent.
      seen_.push_back({req.method, req.path, req.get_header_value("authorization")});
      auto it = answers_.find(req.method + " " + req.path);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.status;
      // Leaving set_content uncalled for an empty body lets a 204 go out without a body.
      if (!it->second.body.empty()) res.set_content(it->second.body, "application/json");
    };
    auto& s = double_.server();
    // One handler serves all four methods on any path, keyed by "METHOD /path".
    s.Get(".*", handler);
    s.Post(".*", handler);
    s.Patch(".*", handler);
    s.Put(".*", handler);
    // Routes are registered before start().
    double_.start();
  }

  void answer(const std::string& route, int status, std::string body) {
    std::lock_guard lock(mu_);
    answers_[route] = {status, std::move(body)};
  }
  std::vector<Seen> seen() {
    std::lock_guard lock(mu_);
    // A copy is returned under the lock so the caller can read it while the server keeps
    // appending.
    return seen_;
  }
  // The base URL ends in /api, so scripted routes read "GET /api/...".
  std::string base_url() const { return double_.origin() + "/api"; }

 private:
  orvale_test::HttpDouble double_;
  // Guards answers_ and seen_.
  std::mutex mu_;
  std::map<std::string, Answer> answers_;
  std::vector<Seen> seen_;
};

class ServiceMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { orvale_test::bypass_proxies_for_loopback(); }

  // A state whose cache already holds a live token.
  std::unique_ptr<AccountState> signed_in(const std::string& base_url) {
    auto state = std::make_unique<AccountState>(orvale_test::session_settings(base_url, key_));
    LoginResultResponse login;
    login.access_token = "at-live";
    login.refresh_token = "rt-live";
    // Requests from this state then carry "Bearer at-live", which the bootstrap test checks.
    EXPECT_TRUE(state->store_session(login).ok());
    return state;
  }
  std::string unreachable() {
    // A base URL on a free loopback port with no listener, used to make requests fail to connect.
    return "http://127.0.0.1:" + std::to_string(orvale_test::free_loopback_port()) + "/api";
  }

  orvale_test::TestRefreshTokenKey key_;
  ScriptedService service_;
};

// Two overloads because Result<void> carries no value; both reduce a result to "ok" or the error
// message so cases compare one string.
std::string message_of(const Result<void>& r) { return r.ok() ? "ok" : r.error().message; }
template <typename T>
std::string message_of(const Result<T>& r) {
  return r.ok() ? "ok" : r.error().message;
}

TEST_F(ServiceMessagesTest, Bootstrap) {
  const std::string unexpected = "Resposta inesperada do servidor: ";
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string message;  // exact, or a prefix when it ends with ": "
  };
  const Case cases[] = {
      {"refused", 503, R"({"error":"down"})",
       "O servidor respondeu com erro (503 Service Unavailable)."},
      {"data null", 200, R"({"data":null})", unexpected},
      {"no content", 204, "", unexpected},
      {"snake_case keys", 200,
       R"({"data":{"service":{"available":true},"terms_acceptance_required":false}})", unexpected},
      {"negative fileSize", 200,
       bootstrap_body(
           R"(,"versionCheck":{"updateAvailable":true,"mandatory":false,"currentVersion":"a","latestVersion":"b","fileSize":-1})"),
       unexpected},
      {"experimentalFeatures missing", 200,
       bootstrap_body(
           "",
           R"({"loginEnabled":true,"downloadsEnabled":true,"soulseekEnabled":true,"youtubeEnabled":true,"telemetryEnabled":false,"termsVersion":"1","privacyVersion":"1"})"),
       unexpected},
      {"extra members", 200, R"({"error":"ignored",)" + bootstrap_body().substr(1), "ok"},
      // Parsing it whole would be fine; copying or walking it would overflow the stack.
      {"nested a million levels deep", 200,
       R"({"data":)" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}",
       unexpected +
           "A resposta não pôde ser lida: o JSON passa do limite de 256 níveis de aninhamento"},
  };
  // One signed-in state serves every case; each case rescripts the same route before calling
  // bootstrap.
  auto state = signed_in(service_.base_url());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    service_.answer("GET /api/app-config/bootstrap", c.status, c.body);
    const std::string got = message_of(bootstrap(*state, "0.1.1"));
    // A message ending in ": " is a prefix because the detail after it varies; rfind(..., 0) == 0
    // tests that the result starts with it.
    if (c.message.size() >= 2 && c.message.substr(c.message.size() - 2) == ": ") {
      EXPECT_EQ(got.rfind(c.message, 0), 0u) << got;
    } else {
      EXPECT_EQ(got, c.message);
    }
  }
  const auto last = service_.seen().back();
  // The last request still carried the cached access token.
  EXPECT_EQ(last.authorization, "Bearer at-live");

  auto offline = signed_in(unreachable());
  // A failed connection gets its own prefix, distinct from the one for an unexpected answer.
  EXPECT_EQ(message_of(bootstrap(*offline, "0.1.1")).rfind("Falha ao consultar o servidor: ", 0),
            0u);
}

TEST_F(ServiceMessagesTest, TermsAndProfile) {
  auto state = signed_in(service_.base_url());
  service_.answer("POST /api/app-config/accept-terms", 403, R"({"error":"no"})");
  EXPECT_EQ(message_of(accept_terms(*state)), "Não foi possível registrar o aceite dos termos.");
  // Accepting the terms ignores the body on success, so a 200 with text that is not JSON and an
  // empty 204 are both ok.
  for (int status : {200, 204}) {
    service_.answer("POST /api/app-config/accept-terms", status, status == 200 ? "not json" : "");
    EXPECT_EQ(message_of(accept_terms(*state)), "ok");
  }

  service_.answer("PATCH /api/users/me", 500, R"({"error":"no"})");
  EXPECT_EQ(message_of(update_profile(*state, {})), "Não foi possível salvar o perfil.");
  service_.answer("PATCH /api/users/me", 204, "");
  // Saving the profile needs a user in data, so an empty 204 is an unexpected answer here.
  EXPECT_EQ(message_of(update_profile(*state, {}))
                .rfind("Resposta inesperada do servidor ao salvar o perfil: ", 0),
            0u);
  service_.answer("PATCH /api/users/me", 200, std::string(R"({"data":)") + kUser + "}");
  auto user = update_profile(*state, {});
  ASSERT_TRUE(user.ok());
  EXPECT_EQ(user->display_name, "DJ");

  auto offline = signed_in(unreachable());
  EXPECT_EQ(message_of(accept_terms(*offline)).rfind("Falha ao registrar o aceite dos termos: ", 0),
            0u);
  EXPECT_EQ(message_of(update_profile(*offline, {})).rfind("Falha ao salvar o perfil: ", 0), 0u);
}

// Without a session, accepting terms and saving the profile fail before sending anything, while
// the bootstrap still goes out without credentials.
TEST_F(ServiceMessagesTest, WithoutSessionOnlyTheBootstrapGoesOut) {
  AccountState state(orvale_test::session_settings(service_.base_url(), key_));
  service_.answer("GET /api/app-config/bootstrap", 200, bootstrap_body());
  const std::string none = "Sessão não encontrada. Faça login novamente.";
  EXPECT_EQ(message_of(accept_terms(state)), none);
  EXPECT_EQ(message_of(update_profile(state, {})), none);
  ASSERT_TRUE(bootstrap(state, "0.1.1").ok());
  const auto seen = service_.seen();
  // Exactly one request was sent, the bootstrap, and its authorization header is empty.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/api/app-config/bootstrap");
  EXPECT_EQ(seen[0].authorization, "");
}

TEST_F(ServiceMessagesTest, UnreadableRefreshAnswerKeepsTheToken) {
  ASSERT_TRUE(secrets::save(key_.key(), "rt-stays").ok());
  // The refresh answer lacks refreshToken, so it is refused and the stored token must survive.
  service_.answer("POST /api/auth/refresh", 200, R"({"data":{"accessToken":"a"}})");
  // The state is built after the save, so its first access_token call has to refresh.
  AccountState state(orvale_test::session_settings(service_.base_url(), key_));
  EXPECT_EQ(
      message_of(state.access_token())
          .rfind(
              "Resposta inesperada do servidor ao renovar a sessão: Campo inesperado na resposta: ",
              0),
      0u);
  EXPECT_EQ(*secrets::load(key_.key()), "rt-stays");
}

TEST_F(ServiceMessagesTest, LoginStart) {
  orvale_test::TempDir dir;
  orvale_test::BrowserApp app(dir.path());
  AccountState state(orvale_test::session_settings(service_.base_url(), key_));
  LoginOptions options{orvale_test::free_loopback_port(), 1s};
  const DeviceInfo device{"id", "linux", "x64", "0.1.1"};

  service_.answer("GET /api/auth/spotify/url", 200, R"({"data":{"url":"http://x"}})");
  // A URL answer the login start refuses gives the unexpected-answer prefix; an unreachable
  // service gives the failure prefix.
  EXPECT_EQ(message_of(login(app, state, device, options))
                .rfind("Resposta inesperada do servidor ao iniciar o login: ", 0),
            0u);
  AccountState offline(orvale_test::session_settings(unreachable(), key_));
  EXPECT_EQ(message_of(login(app, offline, device, options)).rfind("Falha ao iniciar o login: ", 0),
            0u);
  // No browser URL is opened when starting the login fails.
  EXPECT_TRUE(app.opened_urls().empty());
}

}  // namespace
}  // namespace orvale_app_lib::account
