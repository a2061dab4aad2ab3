// A crate edit that renames a folder only in letter case, killed on a drive
// that ignores letter case, then synced again: the folder is found under one
// of its two spellings, its crate carries that spelling, and the references
// kept and added stay under it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <set>
#include <string>

#include "serato/crate_references.h"
#include "support/fuse_drive.h"
#include "support/test_support.h"
#include "sync/engine.h"
#include "sync/victim_process.h"

namespace {

namespace fs = std::filesystem;
namespace engine = orvale_app_lib::sync::engine;
namespace crate_references = orvale_app_lib::serato::crate_references;
using orvale_test::DriveFormat;
using ::testing::Contains;

std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

void sync(const fs::path& music, const fs::path& serato) {
  const engine::SyncOptions options{music.string(), serato.string(), true};
  const auto plan = engine::plan_sync(options);
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  const auto applied = engine::apply_sync(options, *plan, {});
  ASSERT_TRUE(applied.ok()) << applied.error().message;
}

struct KillPoint {
  DriveFormat format;
  const char* moment;
  // The rename the edit is killed before, by its source below the music folder.
  const char* source;
  // The spelling the folder has once the next sync has run.
  const char* spelled;
};

void PrintTo(const KillPoint& point, std::ostream* out) {
  *out << orvale_test::drive_format_name(point.format) << ", before renaming " << point.source;
}

std::string name_of(const ::testing::TestParamInfo<KillPoint>& info) {
  return orvale_test::drive_format_name(info.param.format) + "_" + info.param.moment;
}

class KilledLetterCaseRename : public ::testing::TestWithParam<KillPoint> {
 protected:
  void SetUp() override { ORVALE_SKIP_WITHOUT_DRIVE(GetParam().format); }
};

TEST_P(KilledLetterCaseRename, NextSyncKeepsTheFolderItsCrateAndReferences) {
  const KillPoint& point = GetParam();
  orvale_test::FuseDrive drive(point.format);
  const fs::path music = drive / "Music";
  const fs::path serato = drive / "_Serato_";
  orvale_test::write_text(music / "Rock/r.mp3", "");
  orvale_test::write_text(music / "Pop/p.mp3", "");
  orvale_test::write_text(music / "Pop/q.mp3", "");
  fs::create_directories(serato);
  ASSERT_NO_FATAL_FAILURE(sync(music, serato));
  crate_references::CrateReferences kept;
  kept.add("Rock.crate", (music / "Pop/p.mp3").string());
  ASSERT_TRUE(crate_references::save(serato, kept).ok());

  // The page names the crate as the batch leaves it.
  const std::string added = (music / "Pop/q.mp3").string();
  auto victim = orvale_test::start_victim(
      music, serato, {{music / "Rock", music / "rock"}},
      {"--die-before-rename-from", (music / point.source).string(), "--add", "rock.crate", added});
  ASSERT_GT(victim.pid, 0);
  ASSERT_EQ(orvale_test::wait_unmarked(victim), SIGKILL) << "the edit was not stopped there";

  ASSERT_NO_FATAL_FAILURE(sync(music, serato));
  const std::string crate = std::string(point.spelled) + ".crate";
  EXPECT_EQ(listing(music), (std::set<std::string>{"Pop", point.spelled}));
  const auto crates = listing(serato / "Subcrates");
  EXPECT_THAT(crates, Contains(crate));
  EXPECT_EQ(crates.count("Rock.crate") + crates.count("rock.crate"), 1u);
  const auto loaded = crate_references::load(serato);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_FALSE(fs::exists(crate_references::pending_move_path(serato)));
  const auto& references = loaded->references;
  ASSERT_EQ(references.size(), 1u) << "references under both spellings";
  ASSERT_TRUE(references.contains(crate)) << references.begin()->first;
  EXPECT_THAT(references.at(crate), ::testing::ElementsAre((music / "Pop/p.mp3").string(), added));
}

// FAT refuses a folder's rename in letter case, so the rename goes through a
// hidden name; exFAT takes it in place.
INSTANTIATE_TEST_SUITE_P(
    Drives, KilledLetterCaseRename,
    ::testing::Values(KillPoint{DriveFormat::exfat, "PendingSaved", "Rock", "Rock"},
                      KillPoint{DriveFormat::fat32, "PendingSaved", "Rock", "Rock"},
                      KillPoint{DriveFormat::fat32, "BetweenTheRenames", ".rock.", "rock"}),
    name_of);

}  // namespace
