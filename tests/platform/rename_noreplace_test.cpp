#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/rename.h"
#include "support/fault_drive.h"
#include "support/test_support.h"

namespace {

using orvale_test::FaultDrive;
using At = FaultDrive::At;

// Where the drive cannot refuse a taken name (EINVAL or ENOSYS for the flag),
// the name is looked at before a plain rename, which would replace it: a
// look-up that failed is the error, and what has the name stays.
TEST(RenameNoReplace, AFailedLookAtTheNewNameIsTheErrorNeverAFreeName) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  for (int refused : {EINVAL, ENOSYS}) {
    SCOPED_TRACE(refused);
    orvale_test::write_text(drive.backing() / "a.mp3", "moved");
    orvale_test::write_text(drive.backing() / "b.mp3", "kept");
    // The kernel finds no "b.mp3" for the flagged rename, which then reaches
    // the drive and is refused; the look that follows fails.
    drive.fail({{At::rename, "a.mp3", refused, 1},
                {At::look_up, "b.mp3", ENOENT, 1},
                {At::look_up, "b.mp3", EIO, 1}});
    const std::error_code renamed =
        orvale_app_lib::platform::rename_no_replace(drive.root() / "a.mp3", drive.root() / "b.mp3");
    EXPECT_EQ(renamed, std::error_code(EIO, std::generic_category()));
    drive.fail({});
    EXPECT_EQ(orvale_test::read_text(drive.backing() / "b.mp3"), "kept");
    EXPECT_EQ(orvale_test::read_text(drive.backing() / "a.mp3"), "moved");

    // Seen absent, the name is free.
    std::filesystem::remove(drive.backing() / "b.mp3");
    drive.fail({{At::rename, "a.mp3", refused, 1}});
    EXPECT_FALSE(orvale_app_lib::platform::rename_no_replace(drive.root() / "a.mp3",
                                                             drive.root() / "b.mp3"));
    EXPECT_EQ(orvale_test::read_text(drive.backing() / "b.mp3"), "moved");
    drive.fail({});
    std::filesystem::remove(drive.backing() / "b.mp3");
  }
}

}  // namespace
