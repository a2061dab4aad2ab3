// The folders a drive's own system keeps at its top, which the user cannot
// read, are no unreadable music.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "commands/command.h"
#include "error/cause_text.h"
#include "support/command_lookup.h"
#include "support/fault_drive.h"
#include "support/test_support.h"

namespace {

using orvale_test::FaultDrive;
using orvale_test::run_command;
using At = FaultDrive::At;
using Json = orvale_app_lib::commands::Json;

TEST(SystemFolder, ARootOnlyLostAndFoundIsNotNamedUnreadable) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  orvale_test::TempDir serato;
  orvale_test::write_text(drive.backing() / "House/x.mp3", "");
  std::filesystem::create_directories(drive.backing() / "lost+found");
  // An ext file system's, as a user other than root meets it.
  drive.fail({{At::open, "lost+found", EACCES}});
  const Json request = {{"request",
                         {{"music_library_path", drive.root().string()},
                          {"serato_library_path", serato.path().string()},
                          {"sort_alphabetically", false}}}};
  orvale_test::FakeAppHandle app;
  for (const char* command : {"preview_sync", "run_sync"}) {
    SCOPED_TRACE(command);
    const auto answer = run_command(command, request, app);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ((*answer)["unreadable_folders"], Json::array());
  }
  EXPECT_FALSE(std::filesystem::exists(serato / "Subcrates/lost+found.crate"));
}

// The Serato folder inside the music folder is left out by what it is: a
// look-up of it that failed cannot tell it from music, so the run fails
// rather than sync Serato's own files as a crate. Whichever of its look-ups
// fails, no crate of it is planned or written.
TEST(SystemFolder, AFailedLookUpOfTheSeratoFolderFailsTheRunAndSyncsNoneOfIt) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  int failed_runs = 0;
  for (int after = 0; after < 12; ++after) {
    SCOPED_TRACE("failing the look-up after " + std::to_string(after));
    FaultDrive drive;
    orvale_test::write_text(drive.backing() / "Music/House/x.mp3", "");
    orvale_test::write_text(drive.backing() / "Music/_Serato_/History/y.mp3", "");
    const std::filesystem::path serato = drive.root() / "Music/_Serato_";
    const Json request = {{"request",
                           {{"music_library_path", (drive.root() / "Music").string()},
                            {"serato_library_path", serato.string()},
                            {"sort_alphabetically", false}}}};
    drive.fail({{At::look_up, "Music/_Serato_", EIO, 1, after}});
    orvale_test::FakeAppHandle app;
    const auto answer = run_command("run_sync", request, app);
    drive.fail({});
    if (!answer.ok()) {
      ++failed_runs;
      EXPECT_NE(answer.error().message.find(orvale_app_lib::errno_text(EIO)), std::string::npos)
          << answer.error().message;
    }
    const auto subcrates = drive.backing() / "Music/_Serato_/Subcrates";
    if (!std::filesystem::exists(subcrates)) continue;
    for (const auto& name : orvale_test::names_in(subcrates))
      EXPECT_EQ(name.find("_Serato_"), std::string::npos) << name;
  }
  EXPECT_GT(failed_runs, 0) << "no look-up failed";
}

}  // namespace
