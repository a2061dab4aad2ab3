// The folders a drive's own system keeps at its top, which the user cannot
// read, are no unreadable music.
#include <gtest/gtest.h>

#include <cerrno>

#include "commands/command.h"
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

}  // namespace
