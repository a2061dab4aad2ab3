// A drive unmounted lazily (umount -l) while a sync writes to it: the run
// ends with an error, and nothing lands in the folder that the drive's mount
// point becomes on the disk beneath.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fs/drive_flush.h"
#include "serato/order_pref_bytes.h"
#include "support/fuse_drive.h"
#include "support/test_support.h"
#include "sync/engine.h"

namespace {

namespace fs = std::filesystem;
namespace engine = orvale_app_lib::sync::engine;
namespace app_fs = orvale_app_lib::fs;
using orvale_test::DriveFormat;
using orvale_test::FuseDrive;

// Everything below the folder, as paths relative to it.
std::vector<std::string> everything_below(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    found.push_back(fs::relative(entry.path(), folder).string());
  return found;
}

// The music folder on this machine, the Serato folder on the drive.
struct LostDriveLibrary {
  orvale_test::TempDir local;
  FuseDrive drive;
  fs::path music = local / "Music";
  fs::path serato = drive / "_Serato_";

  explicit LostDriveLibrary(DriveFormat format) : drive(format) {
    for (const char* folder : {"A", "B", "C", "D", "E"})
      orvale_test::write_text(music / folder / "one.mp3", "");
    orvale_test::write_text(serato / "neworder.pref", pref_bytes({"E", "D", "C", "B", "A"}));
  }
  engine::SyncOptions options() const { return {music.string(), serato.string(), true}; }
};

// When the run loses its drive, seen from the run.
struct Moment {
  const char* what;
  // Makes the second sync's changes, after a first one that went through.
  std::function<void(const LostDriveLibrary&)> after_first_sync;
  // The progress report (1-based) at which the drive goes, or 0.
  std::size_t at_change = 0;
  // The name whose flush sends the drive away, when not at a change.
  std::string at_flush_of;
};

class LostDrive : public ::testing::TestWithParam<DriveFormat> {
 protected:
  void SetUp() override { ORVALE_SKIP_WITHOUT_DRIVE(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Drives, LostDrive, ::testing::ValuesIn(orvale_test::drive_formats()),
                         [](const auto& info) {
                           return orvale_test::drive_format_name(info.param);
                         });

TEST_P(LostDrive, RunEndsWithAnErrorAndWritesNothingBeneathTheDrive) {
  const auto add_tracks = [](const LostDriveLibrary& lib) {
    for (const char* folder : {"A", "B", "C", "D", "E"})
      orvale_test::write_text(lib.music / folder / "two.mp3", "");
  };
  const Moment moments[] = {
      {"a new crate is next", nullptr, 3, ""},
      {"an updated crate, backed up first, is next", add_tracks, 2, ""},
      {"a removed crate is next",
       [](const LostDriveLibrary& lib) {
         fs::remove_all(lib.music / "A");
         fs::remove_all(lib.music / "B");
       },
       1, ""},
      {"the state files are next", nullptr, 0, "E.crate"},
      {"the crate references are next", nullptr, 0, "managed_crates.json"},
      {"the sidebar order is next", nullptr, 0, "crate_references.json"},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.what);
    LostDriveLibrary lib(GetParam());
    if (moment.after_first_sync) {
      const auto plan = engine::plan_sync(lib.options());
      ASSERT_TRUE(plan.ok()) << plan.error().message;
      ASSERT_TRUE(engine::apply_sync(lib.options(), *plan, nullptr).ok());
      moment.after_first_sync(lib);
    }
    const auto plan = engine::plan_sync(lib.options());
    ASSERT_TRUE(plan.ok()) << plan.error().message;

    bool gone = false;
    const auto lose_drive = [&] {
      if (gone) return;
      lib.drive.unmount_lazily();
      gone = true;
    };
    app_fs::observe_flushes([&](app_fs::FlushStep, const fs::path& path) {
      if (!moment.at_flush_of.empty() && path.filename() == moment.at_flush_of) lose_drive();
    });
    const auto applied = engine::apply_sync(
        lib.options(), *plan,
        [&](std::size_t current, std::size_t, const std::string&, const std::string&) {
          if (current == moment.at_change) lose_drive();
        });
    app_fs::observe_flushes(nullptr);

    ASSERT_TRUE(gone) << "the drive was never sent away";
    EXPECT_FALSE(applied.ok()) << "the run answered success";
    if (!applied.ok()) {
      EXPECT_THAT(applied.error().message,
                  ::testing::HasSubstr("a unidade pode ter sido desconectada"));
    }
    EXPECT_THAT(everything_below(lib.drive.root()), ::testing::IsEmpty());
  }
}

}  // namespace
