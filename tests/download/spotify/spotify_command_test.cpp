// Needs a keychain: run under tools/with-session.sh.
#include <gtest/gtest.h>

#include "account/account_state.h"
#include "devservice/standin_service.h"
#include "secrets/secrets.h"
#include "support/account_session.h"
#include "support/command_lookup.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace orvale_app_lib::commands {
namespace {

using orvale_test::command;

TEST(SpotifyLoadUrlCommand, ReadsTheLinkAndAnswersThePageForm) {
  orvale_test::bypass_proxies_for_loopback();
  orvale_standin::StandinService standin;
  ASSERT_TRUE(standin.start());
  orvale_test::TestRefreshTokenKey key;
  ASSERT_TRUE(secrets::save(key.key(), standin.issue_session()).ok());
  orvale_test::FakeAppHandle app;
  // The account state is managed in the app handle, which is where the command finds the session.
  app.states().manage(std::make_shared<account::AccountState>(
      orvale_test::session_settings(standin.base_url(), key)));

  const auto& load = command("spotify_load_url");
  // spotify_load_url is registered to run as a task.
  EXPECT_EQ(load.runs, Runs::task);

  // A missing url and a numeric url are both refused while the arguments are read, and no resolve
  // query reaches the service, as checked below.
  auto missing = load.run(Json::object(), app);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message,
            "invalid args `url` for command `spotify_load_url`: command spotify_load_url missing "
            "required key url");
  auto number = load.run(Json{{"url", 5}}, app);
  ASSERT_FALSE(number.ok());
  EXPECT_EQ(number.error().message,
            "invalid args `url` for command `spotify_load_url`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_TRUE(standin.received().resolve_queries.empty());

  auto track =
      load.run(Json{{"url", "https://open.spotify.com/track/0StandInTrack000000005"}}, app);
  ASSERT_TRUE(track.ok()) << track.error().message;
  // The answer is the page form: snake_case keys, both artists in order, and null for each
  // optional the catalogue leaves out.
  EXPECT_EQ(track->dump(),
            R"({"kind":"track","tracks":[{"id":"0StandInTrack000000005","title":"Sem Fim",)"
            R"("artists":["Vila Neon","Coro Sul"],"album":"Horizonte","duration_ms":305000,)"
            R"("track_number":null,"year":null,"isrc":null,"cover_url":null}]})");
}

}  // namespace
}  // namespace orvale_app_lib::commands
