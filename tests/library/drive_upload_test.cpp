// Needs a keychain: run under tools/with-session.sh.
// The upload after a sync of a library on a drive reads every track from
// the drive, though the crates list it from the drive's top.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "account/account_state.h"
#include "commands/command.h"
#include "devservice/standin_service.h"
#include "secrets/secrets.h"
#include "support/account_session.h"
#include "support/command_lookup.h"
#include "support/loopback.h"
#include "support/mp3_fixture.h"
#include "support/private_drive.h"
#include "support/test_support.h"

namespace orvale_app_lib {
namespace {

using namespace std::chrono_literals;

TEST(DriveUpload, TheServiceReceivesEveryTrackOfALibraryOnADrive) {
  // The drive first: the threads started below see only what was mounted before them.
  std::string why;
  auto drive = orvale_test::PrivateDrive::mount_at("/media/DJDRIVE", why);
  if (!drive) GTEST_SKIP() << why;
  const std::filesystem::path music = drive->top() / "Music";
  const std::string a = (music / "House/a2.mp3").string();
  const std::string b = (music / "House/Deep/b.mp3").string();
  std::filesystem::create_directories(music / "House/Deep");
  std::filesystem::create_directories(drive->top() / "_Serato_");
  orvale_test::write_silent_mp3(a, "Faixa A", "Artista A");
  orvale_test::write_silent_mp3(b, "Faixa B", "Artista B");

  orvale_test::bypass_proxies_for_loopback();
  orvale_standin::StandinService standin;
  ASSERT_TRUE(standin.start());
  orvale_test::TestRefreshTokenKey key;
  orvale_test::FakeAppHandle app;
  app.states().manage(std::make_shared<account::AccountState>(
      orvale_test::session_settings(standin.base_url(), key)));
  ASSERT_TRUE(secrets::save(key.key(), standin.issue_session()).ok());

  const commands::Json request = {{"music_library_path", music.string()},
                                  {"serato_library_path", (drive->top() / "_Serato_").string()},
                                  {"sort_alphabetically", true}};
  const auto summary = orvale_test::command("run_sync").run({{"request", request}}, app);
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  // A guard against a hang, not a measurement.
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (standin.received().library_uploads.empty() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(10ms);
  const auto uploads = standin.received().library_uploads;
  ASSERT_EQ(uploads.size(), 1u);
  const auto& tracks = uploads[0]["tracks"];
  ASSERT_EQ(tracks.size(), 2u) << uploads[0].dump();
  EXPECT_EQ(tracks[0]["path"], "Music/House/Deep/b.mp3");
  EXPECT_EQ(tracks[0]["title"], "Faixa B");
  EXPECT_EQ(tracks[1]["path"], "Music/House/a2.mp3");
  EXPECT_EQ(tracks[1]["artist"], "Artista A");
  EXPECT_EQ(tracks[1]["fileSize"], std::filesystem::file_size(a));
}

}  // namespace
}  // namespace orvale_app_lib
