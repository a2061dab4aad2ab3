// Needs a keychain: run under tools/with-session.sh.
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
#include "support/stderr_pipe.h"
#include "support/test_support.h"

namespace orvale_app_lib {
namespace {

using namespace std::chrono_literals;

using orvale_test::command;

class SyncUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvale_test::bypass_proxies_for_loopback();
    ASSERT_TRUE(standin_.start());
    app_.states().manage(std::make_shared<account::AccountState>(
        orvale_test::session_settings(standin_.base_url(), key_)));
    std::filesystem::create_directories(tmp_ / "Serato");
    a_ = (tmp_ / "Music/House/a.mp3").string();
    b_ = (tmp_ / "Music/House/Deep/b.mp3").string();
    std::filesystem::create_directories(tmp_ / "Music/House/Deep");
    orvale_test::write_silent_mp3(a_, "Faixa A", "Artista A");
    orvale_test::write_silent_mp3(b_, "Faixa B", "Artista B");
  }

  // The request asks for no alphabetical sort and no operations. Its one reference places track a
  // in the crate House%%Deep, so a is listed in two crates.
  commands::Json request() const {
    return {{"music_library_path", (tmp_ / "Music").string()},
            {"serato_library_path", (tmp_ / "Serato").string()},
            {"sort_alphabetically", false},
            {"operations", commands::Json::array()},
            {"references", {{{"track_path", a_}, {"crate_file_name", "House%%Deep.crate"}}}}};
  }

  // Polls until at least n uploads are recorded or 60 seconds pass, then returns whatever was
  // recorded, so callers must still check the count.
  std::vector<nlohmann::json> wait_for_uploads(std::size_t n) {
    // A guard against a hang, not a measurement.
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (standin_.received().library_uploads.size() < n &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(10ms);
    }
    return standin_.received().library_uploads;
  }

  orvale_test::TempDir tmp_;
  orvale_test::TestRefreshTokenKey key_;
  orvale_standin::StandinService standin_;
  orvale_test::FakeAppHandle app_;
  std::string a_, b_;
};

TEST_F(SyncUploadTest, EveryTrackOfEveryCrateOnceForEachCrateThatListsIt) {
  // The session is stored before the command runs, since the upload that follows the sync needs
  // it.
  ASSERT_TRUE(secrets::save(key_.key(), standin_.issue_session()).ok());
  auto summary = command("apply_crate_changes").run({{"request", request()}}, app_);
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  // The upload is not awaited by the command, so the test waits for it.
  const auto uploads = wait_for_uploads(1);
  ASSERT_EQ(uploads.size(), 1u);
  const auto& tracks = uploads[0]["tracks"];
  // Planned crates come in post-order: House%%Deep (b, then the reference a), then House (a).
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0]["path"], b_);
  EXPECT_EQ(tracks[1]["path"], a_);
  EXPECT_EQ(tracks[2]["path"], a_);
  // Each copy of a carries, as sourcePath relative to the music folder, the crate it was listed
  // in: House/Deep for the reference, House for its own folder.
  EXPECT_EQ(tracks[1]["sourcePath"], nlohmann::json::array({"House", "Deep"}));
  EXPECT_EQ(tracks[2]["sourcePath"], nlohmann::json::array({"House"}));
  EXPECT_EQ(tracks[2]["title"], "Faixa A");
  EXPECT_EQ(tracks[2]["fileSize"], std::filesystem::file_size(a_));
}

TEST_F(SyncUploadTest, AFailedUploadChangesNothingInTheAnswer) {
  // Signed out: the upload fails on its own; the sync still answers its summary.
  orvale_test::StderrPipe err;
  // No session is stored here, so the upload fails while the command itself is expected to
  // succeed.
  auto summary = command("run_sync").run({{"request", request()}}, app_);
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  // Two crates are created, one for House and one for House/Deep.
  EXPECT_EQ((*summary)["created"], 2);
  EXPECT_TRUE((*summary)["crate_order_warning"].is_null());
  // The upload has ended once it says so.
  EXPECT_EQ(err.read_line().rfind("Falha ao enviar a biblioteca para o backend", 0), 0u);
  // The failed upload never reached the service.
  EXPECT_TRUE(standin_.received().library_uploads.empty());
}

}  // namespace
}  // namespace orvale_app_lib
