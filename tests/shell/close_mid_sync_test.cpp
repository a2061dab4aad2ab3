// A window closed in the middle of a sync ends the program only once the
// state files list every crate the sync wrote, so the next preview calls none
// of the program's own crates adopted.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "download/lifecycle_victim.h"
#include "serato/manifest.h"
#include "support/test_support.h"
#include "sync/engine.h"

namespace {

namespace engine = orvale_app_lib::sync::engine;
namespace fs = std::filesystem;

TEST(CloseMidSync, TheNextPreviewAdoptsNoneOfTheProgramsOwnCrates) {
  constexpr int kFolders = 120;
  constexpr int kClosedAt = 40;
  orvale_test::TempDir dir;
  const fs::path music = dir / "Music";
  const fs::path serato = dir / "_Serato_";
  fs::create_directories(serato);
  for (int i = 0; i < kFolders; ++i)
    orvale_test::write_text(music / ("Folder " + std::to_string(1000 + i)) / "track.mp3", "");

  orvale_test::LifecycleVictim victim(
      {"close-mid-sync", music.string(), serato.string(), std::to_string(kClosedAt)});
  EXPECT_EQ(victim.line(), "closed");
  int status = -1;
  ASSERT_EQ(::waitpid(victim.pid, &status, 0), victim.pid);
  victim.pid = -1;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const auto plan = engine::plan_sync({music.string(), serato.string(), false});
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  std::size_t unchanged = 0, fresh = 0;
  std::vector<std::string> adopted;
  for (const auto& change : plan->changes) {
    if (change.kind == engine::CrateChangeKind::adopted_existing)
      adopted.push_back(change.file_name);
    unchanged += change.kind == engine::CrateChangeKind::unchanged;
    fresh += change.kind == engine::CrateChangeKind::new_crate;
  }
  EXPECT_TRUE(adopted.empty()) << adopted.size() << " of its own crates adopted, the first "
                               << adopted.front();
  // It stopped in the middle: the crates it wrote are its own, the rest still to make.
  EXPECT_GE(unchanged, static_cast<std::size_t>(kClosedAt));
  EXPECT_GT(fresh, 0u);
  EXPECT_EQ(unchanged + fresh, static_cast<std::size_t>(kFolders));
  const auto manifest = orvale_app_lib::serato::manifest::load(serato);
  ASSERT_TRUE(manifest.ok());
  EXPECT_EQ(manifest->managed_crates.size(), unchanged);
}

}  // namespace
