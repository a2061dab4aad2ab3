/*
 * Checks the StandinService development service end to end over HTTP, and its command-line
 * parsing. The first test gets a session through the refresh endpoint, then sends a table of
 * catalogue URLs to the resolve endpoint with that bearer token, checking status, kind and track
 * count, the error body shapes, and that a request without the token is refused. The second test
 * feeds parse_options a list of flags and checks the port and Scenario fields it fills, and that
 * an unknown flag or an out-of-range port gives no options.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "devservice/standin_service.h"
#include "support/loopback.h"

namespace {

using Json = nlohmann::json;

TEST(Standin, ResolvesItsCatalogueForSignedInCallers) {
  orvale_test::bypass_proxies_for_loopback();
  orvale_standin::StandinService standin;
  ASSERT_TRUE(standin.start());
  httplib::Client client("127.0.0.1", standin.port());
  // issue_session hands back a refresh token, which /api/auth/refresh trades for an access token
  // found under data.accessToken.
  const std::string refresh = standin.issue_session();
  auto session =
      client.Post("/api/auth/refresh", Json{{"refreshToken", refresh}}.dump(), "application/json");
  ASSERT_TRUE(session && session->status == 200);
  const std::string token = Json::parse(session->body)["data"]["accessToken"];
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};

  // The whole catalogue URL is encoded as one query value, so its own `?si=x` stays inside the url
  // parameter instead of becoming a second one.
  auto resolve = [&](const std::string& url, const httplib::Headers& headers) {
    return client.Get(
        ("/api/spotify/resolve?url=" + httplib::detail::encode_query_param(url)).c_str(), headers);
  };
  struct Case {
    std::string url;
    int status;
    std::string kind;
    std::size_t tracks;
  };
  // The table covers each kind, a locale segment in the path, a trailing query, an empty playlist,
  // a refused playlist, an unknown id and a foreign host.
  const Case cases[] = {
      {"https://open.spotify.com/album/0StandInAlbum000000001", 200, "album", 3},
      {"https://open.spotify.com/playlist/0StandInPlaylist000001?si=x", 200, "playlist", 3},
      {"https://open.spotify.com/intl-pt/track/0StandInTrack000000005", 200, "track", 1},
      {"https://open.spotify.com/playlist/0StandInPlaylist000002", 200, "playlist", 0},
      {"https://open.spotify.com/album/0StandInAlbum000000002", 200, "album", 2},
      {"https://open.spotify.com/playlist/0StandInPlaylist000003", 403, "", 0},
      {"https://open.spotify.com/track/unknown", 404, "", 0},
      {"https://example.com/x", 400, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto res = resolve(c.url, auth);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, c.status);
    const auto body = Json::parse(res->body);
    // A 403 comes back as an empty JSON object with no error field, unlike the other failures,
    // which must carry a non-empty error string.
    if (c.status == 403) {
      EXPECT_EQ(body, Json::object());  // refused without a reason
      continue;
    }
    if (c.status != 200) {
      EXPECT_FALSE(body["error"].get<std::string>().empty());
      continue;
    }
    EXPECT_EQ(body["data"]["kind"], c.kind);
    ASSERT_EQ(body["data"]["tracks"].size(), c.tracks);
    // With no tracks there is no element [0] whose fields could be checked.
    if (c.tracks == 0) continue;
    const auto& t = body["data"]["tracks"][0];
    for (const char* key : {"id", "title", "artists", "album", "durationMs", "trackNumber", "year",
                            "isrc", "coverUrl"}) {
      EXPECT_TRUE(t.contains(key)) << key;
    }
  }
  // The same resolve with no Authorization header must be turned away with 401.
  auto anonymous = resolve("https://open.spotify.com/track/0StandInTrack000000001", {});
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 401);
}

TEST(Standin, OptionsSetTheScenario) {
  std::string error;
  // Both the spaced form (`--port 19000`) and the joined form (`--login-port=15000`) are accepted,
  // and `--terms-accepted` needs no value.
  auto o = orvale_standin::parse_options(
      {"--port", "19000", "--login-port=15000", "--maintenance=Fechado", "--update=mandatory",
       "--terms-accepted"},
      error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->port, 19000);
  EXPECT_EQ(o->scenario.login_port, 15000);
  EXPECT_EQ(o->scenario.maintenance_message, "Fechado");
  EXPECT_EQ(o->scenario.update, orvale_standin::UpdateOffer::mandatory);
  EXPECT_TRUE(o->scenario.terms_accepted);
  EXPECT_FALSE(orvale_standin::parse_options({"--bogus"}, error));
  // 70000 is above 65535, the largest port number, so parsing fails.
  EXPECT_FALSE(orvale_standin::parse_options({"--port", "70000"}, error));
}

}  // namespace
