// Needs a keychain: run under tools/with-session.sh.
#include "library/library_upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "devservice/standin_service.h"
#include "secrets/secrets.h"
#include "support/account_session.h"
#include "support/loopback.h"
#include "support/mp3_fixture.h"
#include "support/stderr_pipe.h"
#include "support/test_support.h"

namespace orvale_app_lib::library {
namespace {

using namespace std::chrono_literals;

class LibraryUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvale_test::bypass_proxies_for_loopback();
    ASSERT_TRUE(standin_.start());
    // The state is held by shared pointer because start_upload_after_sync takes the pointer
    // itself, while push_after_sync takes a reference to the state.
    state_ = std::make_shared<account::AccountState>(
        orvale_test::session_settings(standin_.base_url(), key_));
    a_ = (dir_ / "a.mp3").string();
    b_ = (dir_ / "b.mp3").string();
    orvale_test::write_silent_mp3(a_, "Faixa A", "Artista A");
    orvale_test::write_silent_mp3(b_);
  }
  void sign_in() { ASSERT_TRUE(secrets::save(key_.key(), standin_.issue_session()).ok()); }

  orvale_test::TempDir dir_;
  orvale_test::TestRefreshTokenKey key_;
  orvale_standin::StandinService standin_;
  std::shared_ptr<account::AccountState> state_;
  std::string a_, b_;
  // Absolute paths, as of a library on the system's own file system.
  const serato::crate_file::CratePaths paths_{"/", "/", {}};
};

TEST_F(LibraryUploadTest, SendsEveryTrackOfEveryCrateInOneRequest) {
  sign_in();
  // The missing deleted.mp3 is dropped and the empty crate adds nothing, so 3 + 1 + 0 listed paths
  // give 3 tracks: a and b from House, then a again from Favoritas.
  const std::vector<SyncedCrate> crates = {
      {{"Music", "House"}, {a_, (dir_ / "deleted.mp3").string(), b_}},
      {{"Music", "Favoritas"}, {a_}},
      {{"Music", "Removed"}, {}},
  };
  ASSERT_TRUE(push_after_sync(*state_, crates, paths_).ok());
  const auto uploads = standin_.received().library_uploads;
  ASSERT_EQ(uploads.size(), 1u);
  const auto& tracks = uploads[0]["tracks"];
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0]["path"], a_);
  EXPECT_EQ(tracks[0]["title"], "Faixa A");
  EXPECT_EQ(tracks[0]["artist"], "Artista A");
  EXPECT_EQ(tracks[0]["sourcePath"], nlohmann::json::array({"Music", "House"}));
  EXPECT_EQ(tracks[0]["fileSize"], std::filesystem::file_size(a_));
  // The fixture's silent audio reads as 5 whole seconds.
  EXPECT_EQ(tracks[0]["durationSecs"], 5);
  EXPECT_EQ(tracks[1]["path"], b_);
  // With no title tag the title falls back to the file name without its extension, "b.mp3" giving
  // "b"; a missing album is sent as null.
  EXPECT_EQ(tracks[1]["title"], "b");
  EXPECT_TRUE(tracks[1]["album"].is_null());
  // The same file listed in a second crate is sent again, once per crate, each time with that
  // crate's path as sourcePath.
  EXPECT_EQ(tracks[2]["path"], a_);
  EXPECT_EQ(tracks[2]["sourcePath"], nlohmann::json::array({"Music", "Favoritas"}));

  // An empty crate list still sends one request, whose body is exactly an empty tracks array.
  ASSERT_TRUE(push_after_sync(*state_, {}, paths_).ok());
  EXPECT_EQ(standin_.received().library_uploads.at(1).dump(), R"({"tracks":[]})");
}

TEST_F(LibraryUploadTest, Failures) {
  auto no_session = push_after_sync(*state_, {{{"m"}, {a_}}}, paths_);
  ASSERT_FALSE(no_session.ok());
  EXPECT_EQ(no_session.error().message, "Sessão não encontrada. Faça login novamente.");
  EXPECT_TRUE(standin_.received().library_uploads.empty());

  sign_in();
  for (const auto& [status, text] :
       {std::pair{401, "401 Unauthorized"}, {500, "500 Internal Server Error"}}) {
    // Both a client error and a server error give the same message, with the status line in
    // parentheses.
    standin_.refuse("/api/library/tracks", status);
    auto refused = push_after_sync(*state_, {}, paths_);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              std::string("O servidor recusou o envio da biblioteca (") + text + ").");
  }

  // Nothing listens on this port, so the connection itself fails rather than the service refusing.
  account::AccountSettings offline = orvale_test::session_settings(
      "http://127.0.0.1:" + std::to_string(orvale_test::free_loopback_port()) + "/api", key_);
  account::AccountState unreachable(offline);
  account::LoginResultResponse login;
  login.access_token = "at";
  login.refresh_token = "rt";
  // Made-up tokens give this state a session, so the push gets past the session check and fails at
  // the network.
  ASSERT_TRUE(unreachable.store_session(login).ok());
  auto lost = push_after_sync(unreachable, {}, paths_);
  ASSERT_FALSE(lost.ok());
  // Only the prefix is checked, since the rest carries the transport's own error text.
  EXPECT_EQ(lost.error().message.rfind("Falha ao enviar a biblioteca: ", 0), 0u)
      << lost.error().message;
  EXPECT_EQ(upload_failure_line(lost.error()),
            "Falha ao enviar a biblioteca para o backend (melhor esforço, sync não afetado): " +
                lost.error().message + "\n");
}

TEST_F(LibraryUploadTest, DetachedUploadReachesTheService) {
  sign_in();
  start_upload_after_sync(state_, {{{"Music"}, {a_, b_}}}, paths_);
  // A guard against a hang, not a measurement.
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (standin_.received().library_uploads.empty() &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(10ms);
  }
  const auto uploads = standin_.received().library_uploads;
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0]["tracks"].size(), 2u);
}

TEST_F(LibraryUploadTest, DetachedUploadThatThrowsWritesItsFailureLine) {
  sign_in();
  // A path that is not UTF-8 cannot be written as JSON text: the body fails to build.
  const std::string not_utf8 = (dir_ / "\xFF.mp3").string();
  orvale_test::write_silent_mp3(not_utf8);
  // The pipe is set up before the upload starts so the failure line is captured; reading it also
  // tells the test the detached upload has ended.
  orvale_test::StderrPipe err;
  start_upload_after_sync(state_, {{{"Music"}, {not_utf8}}}, paths_);
  const std::string line = err.read_line();
  EXPECT_EQ(line.rfind("Falha ao enviar a biblioteca para o backend (melhor esforço, sync não "
                       "afetado): ",
                       0),
            0u)
      << line;
  EXPECT_TRUE(standin_.received().library_uploads.empty());
}

}  // namespace
}  // namespace orvale_app_lib::library
