#include <gtest/gtest.h>

#include "commands/sync_json.h"
#include "serato/crate_file.h"
#include "serato/crate_references.h"
#include "sync/engine.h"
#include "sync_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace engine = orvale_app_lib::sync::engine;
using orvale_app_lib::serato::crate_file::SeratoCrate;

// Makes a library of the shapes the crate tests use, synced once, then changed
// as users change theirs: tracks added, removed and renamed, a crate that
// Serato rewrote, one damaged, one the user made, a folder gone.
void change_library(const SyncFixture& f) {
  f.example();
  f.track("House/Deep/Deeper/Deepest/z.mp3");
  f.track("MPB/Acústico/Djavan - Oceano.mp3");
  f.track("MPB/Acústico/Ca\xcc\x81rtola - O Mundo.flac");
  f.track("Emoji 🎧/a.wav");
  f.track("Gone/g.mp3");
  f.track("Back\\slash/b.m4a");
  for (int i = 0; i < 30; ++i) f.track("Big/" + std::to_string(i) + " - Track.mp3");
  EXPECT_TRUE(engine::apply_sync(f.options(), engine::plan_sync(f.options()).value(), {}).ok());

  auto references = orvale_app_lib::serato::crate_references::load(f.serato).value();
  references.references["House.crate"].push_back(
      (f.music / "MPB/Acústico/Djavan - Oceano.mp3").string());
  EXPECT_TRUE(orvale_app_lib::serato::crate_references::save(f.serato, references).ok());
  f.track("Big/new.mp3");
  fs::remove(f.music / "Big/3 - Track.mp3");
  fs::rename(f.music / "House/x.mp3", f.music / "House/x2.mp3");
  fs::remove_all(f.music / "Gone");
  orvale_test::write_text(f.crate_path("Emoji 🎧.crate"), "not a crate");
  f.write_crate("Back\\slash.crate", {(f.music / "Back\\slash/b.m4a").string()});
  f.write_crate("Mine.crate", {"/elsewhere/mine.mp3"});
  fs::create_directories(f.music / "Mine");
}

// Every crate file rewritten with the tracks it holds but other columns: the
// same crate to Serato, other bytes than the writer makes.
void rewrite_with_other_columns(const SyncFixture& f) {
  for (const auto& entry : fs::directory_iterator(f.serato / "Subcrates")) {
    auto crate = SeratoCrate::read_from_file(entry.path());
    if (!crate) continue;
    crate->column_names = {"song", "artist", "bpm", "key", "comment"};
    ASSERT_TRUE(crate->write_to_file(entry.path()).ok());
  }
}

TEST(PlanSync, CratesComparedAsBytesPlanWhatDecodingThemPlans) {
  SyncFixture f;
  change_library(f);
  const auto as_bytes = engine::plan_sync(f.options());
  ASSERT_TRUE(as_bytes.ok()) << as_bytes.error().message;
  std::size_t unchanged = 0;
  for (const auto& change : as_bytes->changes)
    unchanged += change.kind == engine::CrateChangeKind::unchanged;
  ASSERT_GE(unchanged, 4u) << "the library must hold crates as the program wrote them";

  rewrite_with_other_columns(f);
  const auto decoded = engine::plan_sync(f.options());
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  ASSERT_EQ(as_bytes->changes.size(), decoded->changes.size());
  for (std::size_t i = 0; i < decoded->changes.size(); ++i)
    EXPECT_EQ(as_bytes->changes[i], decoded->changes[i]) << decoded->changes[i].file_name;
  EXPECT_EQ(orvale_app_lib::commands::sync_plan_json_text(*as_bytes),
            orvale_app_lib::commands::sync_plan_json_text(*decoded));
}

}  // namespace
