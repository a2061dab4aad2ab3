// A crate edit that renames a folder only in letter case, killed on a drive
// that ignores letter case, then synced again: the folder is found under one
// of its two spellings, its crate carries that spelling, and the references
// kept and added stay under it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <set>
#include <string>

#include "commands/sync_commands.h"
#include "serato/crate_references.h"
#include "support/fuse_drive.h"
#include "support/test_support.h"
#include "sync/victim_process.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
namespace crate_references = orvale_app_lib::serato::crate_references;
using orvale_test::DriveFormat;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

void sync(const fs::path& music, const fs::path& serato) {
  SCOPED_TRACE("sync");
  orvale_test::FakeAppHandle app;
  const auto applied = commands::run_sync(app, {music.string(), serato.string(), true});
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

// Rock and Pop synced once; Rock's crate lists a track of Pop besides its own.
class RockOnADrive {
 public:
  explicit RockOnADrive(DriveFormat format) : drive_(format) {
    orvale_test::write_text(music / "Rock/r.mp3", "");
    orvale_test::write_text(music / "Pop/p.mp3", "");
    orvale_test::write_text(music / "Pop/q.mp3", "");
    fs::create_directories(serato);
    sync(music, serato);
    crate_references::CrateReferences kept;
    kept.add("Rock.crate", this->kept);
    EXPECT_TRUE(crate_references::save(serato, kept).ok());
  }

  // The edit Rock -> rock adding q to the crate, named as the batch leaves it.
  orvale_test::Victim start_edit(const std::string& stop_option, const std::string& source) {
    return orvale_test::start_victim(
        music, serato, {{music / "Rock", music / "rock"}},
        {stop_option, (music / source).string(), "--add", "rock.crate", added});
  }

  // After the next sync: the folder under one spelling, its crate with it,
  // and both references under that crate alone.
  void expect_kept_under(const std::string& spelled) {
    ASSERT_NO_FATAL_FAILURE(sync(music, serato));
    const std::string crate = spelled + ".crate";
    EXPECT_EQ(listing(music), (std::set<std::string>{"Pop", spelled}));
    const auto crates = listing(serato / "Subcrates");
    EXPECT_THAT(crates, Contains(crate));
    EXPECT_EQ(crates.count("Rock.crate") + crates.count("rock.crate"), 1u);
    const auto loaded = crate_references::load(serato);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_FALSE(fs::exists(crate_references::pending_move_path(serato)));
    const auto& references = loaded->references;
    ASSERT_EQ(references.size(), 1u) << "references under both spellings";
    ASSERT_TRUE(references.contains(crate)) << references.begin()->first;
    EXPECT_THAT(references.at(crate), ElementsAre(kept, added));
  }

 private:
  orvale_test::FuseDrive drive_;

 public:
  const fs::path music = drive_ / "Music";
  const fs::path serato = drive_ / "_Serato_";
  const std::string kept = (music / "Pop/p.mp3").string();
  const std::string added = (music / "Pop/q.mp3").string();
};

class KilledLetterCaseRename : public ::testing::TestWithParam<KillPoint> {
 protected:
  void SetUp() override { ORVALE_SKIP_WITHOUT_DRIVE(GetParam().format); }
};

TEST_P(KilledLetterCaseRename, NextSyncKeepsTheFolderItsCrateAndReferences) {
  const KillPoint& point = GetParam();
  RockOnADrive lib(point.format);
  auto victim = lib.start_edit("--die-before-rename-from", point.source);
  ASSERT_GT(victim.pid, 0);
  ASSERT_EQ(orvale_test::wait_unmarked(victim), SIGKILL) << "the edit was not stopped there";
  lib.expect_kept_under(point.spelled);
}

// FAT refuses a folder's rename in letter case, so the rename goes through a
// hidden name; exFAT takes it in place.
INSTANTIATE_TEST_SUITE_P(
    Drives, KilledLetterCaseRename,
    ::testing::Values(KillPoint{DriveFormat::exfat, "PendingSaved", "Rock", "Rock"},
                      KillPoint{DriveFormat::fat32, "PendingSaved", "Rock", "Rock"},
                      KillPoint{DriveFormat::fat32, "BetweenTheRenames", ".rock.", "rock"}),
    name_of);

// The second step and its rollback both failing leave the folder under the
// hidden name: the edit says where it is, and the next sync takes it on.
TEST(LetterCaseRenameStoppedHalfWay, SaysWhereTheFolderIsAndTheNextSyncFinishesIt) {
  ORVALE_SKIP_WITHOUT_DRIVE(DriveFormat::fat32);
  RockOnADrive lib(DriveFormat::fat32);
  auto victim = lib.start_edit("--fail-rename-from", ".rock.");
  ASSERT_GT(victim.pid, 0);
  const auto failed = orvale_test::wait_failed(victim);
  EXPECT_EQ(failed.status, 1);
  std::string hidden;
  for (const auto& name : listing(lib.music))
    if (name.starts_with(".rock.")) hidden = name;
  ASSERT_FALSE(hidden.empty()) << "the folder did not stop under its middle name";
  EXPECT_THAT(failed.output, HasSubstr("Falha ao mover '" + (lib.music / "Rock").string() +
                                       "' para '" + (lib.music / "rock").string() + "': "));
  EXPECT_THAT(failed.output, HasSubstr(". A pasta ficou em '" + (lib.music / hidden).string() +
                                       "'. 0 de 1 mudanças já tinham sido aplicadas"));
  lib.expect_kept_under("rock");
}

}  // namespace
