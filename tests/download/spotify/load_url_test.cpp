// Needs a keychain: run under tools/with-session.sh.
#include "download/spotify/load_url.h"

#include <gtest/gtest.h>

#include <optional>

#include "devservice/standin_service.h"
#include "secrets/secrets.h"
#include "support/account_session.h"
#include "support/http_double.h"
#include "support/loopback.h"

namespace orvale_app_lib::download::spotify {
namespace {

using namespace std::chrono_literals;

// Common prefix of decoding failures; the reader's key-level cause follows it.
const std::string kUnexpected = "Resposta inesperada do servidor: Campo inesperado na resposta: ";
const std::string kLink = "https://open.spotify.com/";

// Wraps a tracks list in the resolve envelope; answer("album", track()) gives
// {"data":{"kind":"album","tracks":[{"id":"t1",…,"durationMs":1000}]}}.
std::string answer(const std::string& kind, const std::string& tracks) {
  return R"({"data":{"kind":")" + kind + R"(","tracks":[)" + tracks + "]}}";
}
// A track with every required key; `extra` goes in front, `album` as given.
std::string track(const std::string& extra = "", const std::string& album = R"("album":"Al",)",
                  const std::string& duration = "1000") {
  // extra comes first, so a repeated key such as "title" appears before the real one. album is
  // spliced in raw, so a case can make it null. duration is raw text, so "1000.0" can be sent.
  return "{" + extra + R"("id":"t1","title":"Um","artists":["A"],)" + album + R"("durationMs":)" +
         duration + "}";
}

// "kind id id …" for a result, or the failure's message.
std::string outcome(const Result<SpotifyLoadResult>& r) {
  // Flattens the result into one comparable string: the kind name followed by each track id, such
  // as "album t1", or else the error message.
  if (!r) return r.error().message;
  std::string out = link_kind_name(r->kind);
  for (const auto& t : r->tracks) out += " " + t.id;
  return out;
}

// A reply the service is told to give for the next resolve call; the HTML case overrides
// content_type.
struct Canned {
  int status;
  std::string body;
  std::string content_type = "application/json";
};

class LoadUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Proxies are bypassed so loopback requests reach the service directly.
    orvale_test::bypass_proxies_for_loopback();
    ASSERT_TRUE(standin_.start());
    // Only signed_in_key_ gets an issued session; signed_out_key_ stays empty, which gives the
    // no-sign-in case.
    ASSERT_TRUE(secrets::save(signed_in_key_.key(), standin_.issue_session()).ok());
    signed_in_ = std::make_unique<account::AccountState>(
        orvale_test::session_settings(standin_.base_url(), signed_in_key_));
    signed_out_ = std::make_unique<account::AccountState>(
        orvale_test::session_settings(standin_.base_url(), signed_out_key_));
    // The token is fetched once here; no case below may renew it.
    ASSERT_TRUE(signed_in_->access_token().ok());
  }

  orvale_test::TestRefreshTokenKey signed_in_key_, signed_out_key_;
  orvale_standin::StandinService standin_;
  std::unique_ptr<account::AccountState> signed_in_, signed_out_;
};

TEST_F(LoadUrlTest, AnswersAndRefusals) {
  // Shows what the reader tolerates: a top-level error and unknown keys, a duplicated top-level
  // "x", a nested extra.kind, two tracks with the same id, the largest u64 duration, null
  // optionals and an unknown popularity key.
  const std::string several_tracks =
      R"({"error":"ignorado","x":1,"x":2,"data":{"extra":{"kind":"album"},"kind":"track","tracks":[)"
      R"({"id":"t1","title":"Um","artists":["A","B"],"album":"Al","durationMs":215500,)"
      R"("trackNumber":3,"year":-44,"isrc":"ZZ1","coverUrl":"https://c/1.jpg","popularity":0.5},)"
      R"({"id":"t1","title":"Dois","artists":[],"album":"","durationMs":18446744073709551615,)"
      R"("trackNumber":null,"year":null,"isrc":null}]}})";
  // The page form of the same result uses snake_case keys, writes null for each absent optional
  // and drops keys it does not know, such as popularity.
  const std::string several_tracks_page =
      R"({"kind":"track","tracks":[)"
      R"({"id":"t1","title":"Um","artists":["A","B"],"album":"Al","duration_ms":215500,)"
      R"("track_number":3,"year":-44,"isrc":"ZZ1","cover_url":"https://c/1.jpg"},)"
      R"({"id":"t1","title":"Dois","artists":[],"album":"","duration_ms":18446744073709551615,)"
      R"("track_number":null,"year":null,"isrc":null,"cover_url":null}]})";
  const std::string refused = "O servidor recusou a consulta ao Spotify ";
  const std::string private_list =
      " A playlist \xC3\xA9 privada ou o Spotify n\xC3\xA3o deixa l\xC3\xAA-la: s\xC3\xB3 "
      "playlists "
      "p\xC3\xBA"
      "blicas podem ser carregadas.";
  const std::string server_trouble =
      " O servidor est\xC3\xA1 com problemas no momento; tente de novo mais tarde.";

  struct Case {
    const char* what;
    std::string link;
    // When no canned reply is given, status 0 and an empty body are passed to reply.
    std::optional<Canned> canned;  // else the stand-in's catalogue answers
    std::string expected;          // outcome(); a prefix when it ends with ": "
    std::string page = {};         // the page form, when given
    std::string query = {};        // the query sent, when given
    bool signed_in = true;
  };
  const Case cases[] = {
      {"album",
       kLink + "album/0StandInAlbum000000001",
       {},
       "album 0StandInTrack000000001 0StandInTrack000000002 0StandInTrack000000003"},
      {"empty playlist",
       kLink + "playlist/0StandInPlaylist000002",
       {},
       "playlist",
       "",
       R"(url=https%3A%2F%2Fopen.spotify.com%2Fplaylist%2F0StandInPlaylist000002)"},
      {"kind track with several tracks, unknown keys, null and absent optionals", "x",
       Canned{200, several_tracks}, "track t1 t1", several_tracks_page},
      {"white space after the value", "x", Canned{200, answer("album", track()) + " \r\n\t"},
       "album t1"},
      {"album missing",
       kLink + "album/0StandInAlbum000000002",
       {},
       kUnexpected + "missing field `album`"},
      {"album null", "x", Canned{200, answer("album", track("", R"("album":null,)"))},
       kUnexpected + "invalid type: null, expected a string at key `album`"},
      {"decimal duration", "x",
       Canned{200, answer("album", track("", R"("album":"Al",)", "1000.0"))},
       kUnexpected + "invalid type: floating point `1000.0`, expected u64 at key `durationMs`"},
      {"kind with a capital", "x", Canned{200, answer("Track", track())},
       kUnexpected +
           R"(unknown variant "Track", expected one of `track`, `album`, `playlist` at key `kind`)"},
      {"repeated key", "x", Canned{200, answer("album", track(R"("title":"Zero",)"))},
       kUnexpected + "duplicate field `title`"},
      {"text after the value", "x", Canned{200, answer("album", track()) + " {}"},
       "Resposta inesperada do servidor: A resposta não pôde ser lida: "},
      {"data null", "x", Canned{200, R"({"data":null})"},
       kUnexpected + "invalid type: null, expected struct SpotifyLoadResultApiResponse"},
      {"refusal with the service's text",
       kLink + "track/0StandInTrackUnknown",
       {},
       "N\xC3\xA3o encontramos esse link no Spotify."},
      {"error of spaces", "x", Canned{400, R"({"error":"   "})"}, "   "},
      {"refusal without an error",
       kLink + "playlist/0StandInPlaylist000003",
       {},
       refused + "(403 Forbidden)." + private_list},
      {"missing list without an error", "x", Canned{404, "{}"},
       refused + "(404 Not Found). O link n\xC3\xA3o foi encontrado no Spotify: confira se ele "
                 "est\xC3\xA1 "
                 "completo e se a playlist ainda existe."},
      {"refused session without an error", "x", Canned{401, "{}"},
       refused + "(401 Unauthorized). O servidor n\xC3\xA3o aceitou a sua sess\xC3\xA3o; entre "
                 "na sua conta de novo."},
      {"too many requests without an error", "x", Canned{429, ""},
       refused + "(429 Too Many Requests). Foram feitas consultas demais em pouco tempo; espere "
                 "um pouco e tente de novo."},
      {"empty error", "x", Canned{422, R"({"error":""})"}, refused + "(422 Unprocessable Entity)."},
      {"null error", "x", Canned{500, R"({"error":null})"},
       refused + "(500 Internal Server Error)." + server_trouble},
      {"number error", "x", Canned{502, R"({"error":5})"},
       refused + "(502 Bad Gateway)." + server_trouble},
      {"object error", "x", Canned{409, R"({"error":{"message":"x"}})"},
       refused + "(409 Conflict)."},
      {"repeated error", "x", Canned{400, R"({"error":"a","error":"b"})"},
       refused + "(400 Bad Request)."},
      {"HTML body", "x", Canned{503, "<html><body>Erro</body></html>", "text/html"},
       refused + "(503 Service Unavailable)." + server_trouble},
      // The server names 599 "Internal Server Error"; its phrase is not used.
      {"status without a standard phrase", "x", Canned{599, "{}"},
       refused + "(599 <unknown status code>)." + server_trouble},
      {"401 is not retried with a new token", "x",
       Canned{401, R"({"error":"Sess\u00e3o inv\u00e1lida."})"}, "Sess\xC3\xA3o inv\xC3\xA1lida."},
      {"leading blank and letters outside ASCII",
       " " + kLink + "track/0StandInTrack000000001?si=\xC3\xA1&x=1",
       {},
       "Link do Spotify inv\xC3\xA1lido.",
       "",
       "url=+https%3A%2F%2Fopen.spotify.com%2Ftrack%2F0StandInTrack000000001%3Fsi%3D%C3%A1%26x%"
       "3D1"},
      {"empty link", "", {}, "Link do Spotify inv\xC3\xA1lido.", "", "url="},
      {"no usable sign-in",
       kLink + "album/0StandInAlbum000000001",
       {},
       "Sess\xC3\xA3o n\xC3\xA3o encontrada. Fa\xC3\xA7"
       "a login novamente.",
       "",
       "",
       false},
  };
  // Each case sets the service's reply, snapshots what it has received so far, then loads the link
  // with the signed-in or signed-out account.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    standin_.reply("/api/spotify/resolve", c.canned ? c.canned->status : 0,
                   c.canned ? c.canned->body : "", c.canned ? c.canned->content_type : "");
    const auto before = standin_.received();
    const auto result = load_url(c.signed_in ? *signed_in_ : *signed_out_, c.link);

    const std::string got = outcome(result);
    // An expected text ending in ": " is matched as a prefix, because the cause that follows comes
    // from the JSON reader and is not pinned.
    if (c.expected.ends_with(": ")) {
      EXPECT_TRUE(got.starts_with(c.expected)) << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
    // The page form is compared only where a case gives one and the load succeeded.
    if (!c.page.empty() && result) {
      EXPECT_EQ(load_result_to_page(*result).dump(), c.page);
    }

    const auto after = standin_.received();
    // No case, the 401 included, may renew the token, so the refresh count stays unchanged.
    EXPECT_EQ(after.refreshes, before.refreshes);
    // Each signed-in case sends exactly one resolve query, even for an empty or malformed link
    // that the server then refuses. The signed-out case sends none.
    ASSERT_EQ(after.resolve_queries.size(), before.resolve_queries.size() + (c.signed_in ? 1 : 0));
    if (!c.query.empty()) {
      // The link is form-encoded: the leading space becomes +, and the UTF-8 letters and the ? & =
      // signs are percent-escaped.
      EXPECT_EQ(after.resolve_queries.back(), c.query);
    }
  }
}

TEST(LoadUrlWithoutAnAnswer, NamesTheClientsFailure) {
  orvale_test::bypass_proxies_for_loopback();
  orvale_test::HttpDouble service;
  orvale_test::Gate held;
  // The link says how the double misbehaves: no status at all, or a body
  // that stops halfway.
  service.server().Get("/api/spotify/resolve", [&](const httplib::Request& req,
                                                   httplib::Response& res) {
    // For the "held" link the handler blocks on the gate before writing any status, so the
    // client's limit runs out.
    if (req.get_param_value("url") == "held") return held.wait();
    // Any other link gets a chunked body that stops after {"data": and blocks on the gate.
    // Returning false afterwards ends the stream without the rest.
    res.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
      sink.write(R"({"data":)", 8);
      held.wait();
      return false;
    });
  });
  service.start();
  // Nothing listens on a free port, so the connection itself fails.
  const std::string unreachable =
      "http://127.0.0.1:" + std::to_string(orvale_test::free_loopback_port()) + "/api";

  // The double never ends a held answer, so the limit runs out whatever the
  // machine's pace; a body cut off needs one long enough for the status to
  // come first.
  struct Case {
    const char* what;
    std::string base_url;
    std::string link;
    std::chrono::milliseconds limit;
    std::string expected_prefix;
  };
  const Case cases[] = {
      {"no server", unreachable, "x", 300ms, "Falha ao consultar o Spotify: "},
      {"no status within the limit", service.origin() + "/api", "held", 300ms,
       "Falha ao consultar o Spotify: "},
      {"body cut off by the limit", service.origin() + "/api", "broken", 3s,
       "Resposta inesperada do servidor: error reading response body: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orvale_test::TestRefreshTokenKey key;
    // Each case builds its own account with the case's base URL and time limit.
    account::AccountState state(orvale_test::session_settings(c.base_url, key, c.limit));
    account::LoginResultResponse login;
    login.access_token = "at-live";
    login.refresh_token = "rt-live";
    // Tokens are stored directly, so load_url does not have to sign in first.
    ASSERT_TRUE(state.store_session(login).ok());
    const auto result = load_url(state, c.link);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message.starts_with(c.expected_prefix)) << result.error().message;
  }
  // Opening the gate releases the handlers still blocked on it, so the server can shut down.
  held.open();
}

}  // namespace
}  // namespace orvale_app_lib::download::spotify
