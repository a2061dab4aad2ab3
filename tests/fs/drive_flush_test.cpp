/*
 * Tests the order and grouping of the flushes that fs::written and fs::rearranged cause, as
 * reported to the observer that observe_flushes installs. Without a scope, a written file is
 * flushed at once and then its folder. DriveFlush scopes defer every flush until the outermost one
 * flushes. Many files in one scope collapse into a single drive flush. On a fault drive whose
 * statfs fails, the flush falls back to one file flush at a time, and a failing fsync fails the
 * whole flush.
 */
#include "fs/drive_flush.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/fault_drive.h"
#include "support/test_support.h"

namespace {

namespace fsys = std::filesystem;
namespace ofs = orvale_app_lib::fs;
using ofs::FlushStep;
using Seen = std::vector<std::pair<FlushStep, fsys::path>>;
using orvale_test::FaultDrive;
using At = FaultDrive::At;

// The observer lambda captures this, so a Recorded must stay where it was built; the destructor
// passes nullptr to remove the observer when the test ends.
class Recorded {
 public:
  Recorded() {
    ofs::observe_flushes(
        [this](FlushStep step, const fsys::path& path) { seen.emplace_back(step, path); });
  }
  ~Recorded() { ofs::observe_flushes(nullptr); }
  Seen seen;
};

fsys::path file_in(const fsys::path& folder, const std::string& name) {
  // The file's content is its own name, so each file is non-empty.
  std::ofstream(folder / name) << name;
  return folder / name;
}

TEST(DriveFlush, AFileOnItsOwnIsFlushedAtOnceThenItsFolderAndAGoneOneLeavesItsFolder) {
  orvale_test::TempDir dir;
  Recorded flushes;
  const fsys::path file = file_in(dir.path(), "a.crate");
  ASSERT_TRUE(ofs::written(file).ok());
  EXPECT_EQ(flushes.seen, (Seen{{FlushStep::file, file}, {FlushStep::folder, dir.path()}}));

  flushes.seen.clear();
  // removed.crate was never created, so only its folder is flushed.
  ASSERT_TRUE(ofs::written(dir / "removed.crate").ok());
  EXPECT_EQ(flushes.seen, (Seen{{FlushStep::folder, dir.path()}}));
}

TEST(DriveFlush, WaitsForTheOutermostScopeAndFlushesEachFileOnce) {
  orvale_test::TempDir dir;
  Recorded flushes;
  const fsys::path a = file_in(dir.path(), "a"), b = file_in(dir.path(), "b");
  {
    ofs::DriveFlush outer;
    ASSERT_TRUE(ofs::written(a).ok());
    {
      ofs::DriveFlush inner;
      ASSERT_TRUE(ofs::written(b).ok());
      ASSERT_TRUE(ofs::written(a).ok());
      // The inner scope's flush records nothing (checked below); the outer flush flushes a once
      // even though it was written twice, then the shared folder once.
      ASSERT_TRUE(inner.flush().ok());
    }
    EXPECT_TRUE(flushes.seen.empty());
    ASSERT_TRUE(outer.flush().ok());
  }
  EXPECT_EQ(flushes.seen,
            (Seen{{FlushStep::file, a}, {FlushStep::file, b}, {FlushStep::folder, dir.path()}}));
}

TEST(DriveFlush, ManyFilesOrMovedFoldersFlushTheirDriveOnce) {
  orvale_test::TempDir dir;
  Recorded flushes;
  {
    ofs::DriveFlush scope;
    // Twenty files in one scope become a single drive step on the folder's path instead of twenty
    // file steps.
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(ofs::written(file_in(dir.path(), std::to_string(i))).ok());
    ASSERT_TRUE(scope.flush().ok());
  }
  EXPECT_EQ(flushes.seen, (Seen{{FlushStep::drive, dir.path()}}));

  flushes.seen.clear();
  fsys::create_directories(dir / "Music");
  // A rearranged folder is flushed as a drive step at once, even with no scope.
  ASSERT_TRUE(ofs::rearranged(dir / "Music").ok());
  EXPECT_EQ(flushes.seen, (Seen{{FlushStep::drive, dir / "Music"}}));
}

// A drive that will not say what it is still has each file flushed, then its
// folder; a file that cannot be flushed fails the flush.
TEST(DriveFlush, AFileOnADriveThatWillNotSayWhatItIsIsFlushedOnItsOwn) {
  // Skips when no fault drive can be mounted on this machine.
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  std::ofstream(drive.backing() / "a.crate") << "a";
  const fsys::path file = drive.root() / "a.crate";
  Recorded flushes;
  // statfs answers EIO on every path, so the drive cannot be identified, yet the flush must still
  // succeed file by file.
  drive.fail({{At::statfs, "*", EIO}});
  {
    ofs::DriveFlush scope;
    ASSERT_TRUE(ofs::written(file).ok());
    const auto flushed = scope.flush();
    ASSERT_TRUE(flushed.ok()) << flushed.error().message;
  }
  EXPECT_EQ(flushes.seen, (Seen{{FlushStep::file, file}, {FlushStep::folder, drive.root()}}));

  // Adding an fsync fault on a.crate must make the scope's flush report failure.
  drive.fail({{At::statfs, "*", EIO}, {At::fsync, "a.crate", EIO}});
  ofs::DriveFlush scope;
  ASSERT_TRUE(ofs::written(file).ok());
  EXPECT_FALSE(scope.flush().ok()) << "a file left unflushed answered as flushed";
}

}  // namespace
