// A crate file the plan looks at on a drive that fails the look-up: what it
// is cannot be known, so the plan fails rather than call the user's crate new.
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

TEST(PlanFaults, ACrateFileThatCannotBeLookedAtIsNotPlannedAsNew) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  orvale_test::write_text(drive.backing() / "Music/House/x.mp3", "");
  // The user's own crate of that name, made before this program synced here.
  orvale_test::write_text(drive.backing() / "_Serato_/Subcrates/House.crate", "");
  const auto serato = drive.root() / "_Serato_";
  const Json request = {{"request",
                         {{"music_library_path", (drive.root() / "Music").string()},
                          {"serato_library_path", serato.string()},
                          {"sort_alphabetically", false}}}};
  orvale_test::FakeAppHandle app;
  drive.fail({{At::look_up, "_Serato_/Subcrates/House.crate", EIO}});
  for (const char* command : {"preview_sync", "run_sync"}) {
    SCOPED_TRACE(command);
    const auto answer = run_command(command, request, app);
    ASSERT_FALSE(answer.ok()) << "answered " << answer->dump();
    EXPECT_EQ(answer.error().message, "Não foi possível ler '" +
                                          (serato / "Subcrates/House.crate").string() +
                                          "': " + orvale_app_lib::errno_text(EIO) + ".");
  }
  drive.fail({});
  EXPECT_EQ(orvale_test::read_text(drive.backing() / "_Serato_/Subcrates/House.crate"), "");
  const auto seen = run_command("preview_sync", request, app);
  ASSERT_TRUE(seen.ok()) << seen.error().message;
  EXPECT_NE(seen->dump().find("adopted_existing"), std::string::npos) << seen->dump();
}

}  // namespace
