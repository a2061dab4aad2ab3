// What a sync writes and what reaches the drive before it answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

#include "commands/sync_commands.h"
#include "fs/drive_flush.h"
#include "serato/manifest.h"
#include "sync/engine.h"
#include "sync_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace engine = orvale_app_lib::sync::engine;
namespace commands = orvale_app_lib::commands;
namespace manifest = orvale_app_lib::serato::manifest;
using orvale_app_lib::fs::FlushStep;
using orvale_test::FakeAppHandle;

// The same three values as f.options(), with sorting on, in the request form that run_sync takes.
commands::SyncRequest request_of(const SyncFixture& f) {
  return {f.music.string(), f.serato.string(), true};
}

// A file replaced through a new file and a rename gets a new inode; one rewritten in place gets a
// new time. Equal identities therefore mean the file was left alone.
struct Identity {
  ino_t inode;
  std::int64_t modified_ns;
  bool operator==(const Identity&) const = default;
};

// Every file below the Serato folder, backups aside, with its inode and time.
std::map<std::string, Identity> files_below(const fs::path& serato) {
  std::map<std::string, Identity> out;
  for (const auto& entry : fs::recursive_directory_iterator(serato)) {
    if (!entry.is_regular_file()) continue;
    struct stat st {};
    ::stat(entry.path().c_str(), &st);
    // Nanoseconds since the epoch. For example, 2 s and 5 ns gives 2 * 1'000'000'000 + 5 =
    // 2'000'000'005.
    out[fs::relative(entry.path(), serato).string()] = {
        st.st_ino, st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec};
  }
  return out;
}

// Records each flush while it lives.
class Flushes {
 public:
  // The observer is process-wide: the constructor installs it and the destructor clears it. Only
  // one Flushes should live at a time, and its lifetime bounds what gets recorded.
  Flushes() {
    orvale_app_lib::fs::observe_flushes([this](FlushStep step, const fs::path& path) {
      std::lock_guard lock(mutex_);
      seen_.emplace_back(step, path);
    });
  }
  ~Flushes() { orvale_app_lib::fs::observe_flushes(nullptr); }
  std::vector<std::pair<FlushStep, fs::path>> seen() {
    // seen() copies the list under the same lock the callback appends under, so a reader never
    // sees a half-added entry.
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<FlushStep, fs::path>> seen_;
};

// A second sync over an unchanged library must count all three example crates as unchanged, leave
// every file's inode and time as they were, and report no flush at all.
TEST(NoOpSync, RewritesNoCrateAndNoStateFileAndFlushesNothing) {
  SyncFixture f;
  f.example();
  FakeAppHandle first;
  ASSERT_TRUE(commands::run_sync(first, request_of(f)).ok());
  const auto before = files_below(f.serato);
  ASSERT_TRUE(before.contains("Orvale/managed_crates.json"));
  ASSERT_TRUE(before.contains("Orvale/crate_references.json"));

  Flushes flushes;
  FakeAppHandle again;
  const auto summary = commands::run_sync(again, request_of(f));
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  // Three crates: Empty, House%%Deep and House from the example library.
  EXPECT_EQ(summary->unchanged, 3u);
  EXPECT_EQ(files_below(f.serato), before);
  EXPECT_THAT(flushes.seen(), ::testing::IsEmpty());
}

TEST(SyncWrites, EveryWrittenFileAndItsFolderReachTheDriveBeforeTheAnswer) {
  SyncFixture f;
  f.example();
  Flushes flushes;
  FakeAppHandle app;
  ASSERT_TRUE(commands::run_sync(app, request_of(f)).ok());
  // One file flush for each crate and state file written, and one folder flush for each of the two
  // folders holding them. Order is not compared.
  std::vector<std::pair<FlushStep, fs::path>> expected = {
      {FlushStep::file, f.crate_path("Empty.crate")},
      {FlushStep::file, f.crate_path("House%%Deep.crate")},
      {FlushStep::file, f.crate_path("House.crate")},
      {FlushStep::file, manifest::manifest_path(f.serato)},
      {FlushStep::file, f.serato / "Orvale/crate_references.json"},
      {FlushStep::folder, f.serato / "Orvale"},
      {FlushStep::folder, f.serato / "Subcrates"},
  };
  EXPECT_THAT(flushes.seen(), ::testing::UnorderedElementsAreArray(expected));
}

// Twenty folders make twenty new crates, yet the run reports a single flush, and it is of the
// whole drive rather than of each file.
TEST(SyncWrites, ManyCratesOnOneDriveAreFlushedByOneFlushOfTheDrive) {
  SyncFixture f;
  for (int i = 0; i < 20; ++i) f.track("Folder " + std::to_string(i) + "/t.mp3");
  Flushes flushes;
  FakeAppHandle app;
  ASSERT_TRUE(commands::run_sync(app, request_of(f)).ok());
  const auto seen = flushes.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, FlushStep::drive);
}

// A manifest saved after the plan, as if by another window, must survive the apply: the saved
// manifest holds both its Other.crate and the House.crate this sync adds.
TEST(SyncWrites, StateSavedByAnotherWindowAfterThePlanIsKept) {
  SyncFixture f;
  f.example();
  engine::PlanReadings read;
  const auto plan = engine::plan_sync(f.options(), read);
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  manifest::Manifest other;
  other.register_crate("Other.crate", {"Other"});
  ASSERT_TRUE(manifest::save(f.serato, other).ok());

  ASSERT_TRUE(engine::apply_sync(f.options(), *plan, {}, std::move(read)).ok());
  const auto saved = manifest::load(f.serato);
  ASSERT_TRUE(saved.ok());
  EXPECT_TRUE(saved->managed_crates.contains("Other.crate"));
  EXPECT_TRUE(saved->managed_crates.contains("House.crate"));
}

}  // namespace
