/*
 * Checks how plan_sync turns a music folder and a Serato folder into crate changes: which crates
 * it lists and in what order, what kind each change is, the track lists before and after, and the
 * messages it fails with. Most tests build folders and crate files through SyncFixture, optionally
 * register crates in the manifest with manage(), call plan_sync, then look each change up by file
 * name. A crate file the manifest does not list is reported as adopted_existing rather than
 * new_crate. The helpers diff_tracks and diff_planned_crate are also checked directly on plain
 * lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "serato/crate_bytes.h"
#include "serato/crate_file.h"
#include "serato/crate_references.h"
#include "serato/manifest.h"
#include "sync/engine.h"
#include "sync_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace engine = orvale_app_lib::sync::engine;
namespace manifest = orvale_app_lib::serato::manifest;
namespace crate_references = orvale_app_lib::serato::crate_references;
using engine::CrateChangeKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The plan's crate file names in plan order, for tests that check the ordering.
std::vector<std::string> file_names(const engine::SyncPlan& plan) {
  std::vector<std::string> names;
  for (const auto& c : plan.changes) names.push_back(c.file_name);
  return names;
}

// A fatal ASSERT inside this void helper returns only from the helper, not from the calling test.
void manage(const SyncFixture& f, const std::string& file_name, std::vector<std::string> segments) {
  auto m = manifest::load(f.serato).value();
  m.register_crate(file_name, std::move(segments));
  ASSERT_TRUE(manifest::save(f.serato, m).ok());
}

// The example library has House/x.mp3, House/Deep/y.mp3, an empty Empty folder and one track at
// the top. That gives three tracks, three folders and one top-level track.
TEST(PlanSync, ExampleLibraryPlansThreeNewCratesInByteOrder) {
  SyncFixture f;
  f.example();
  const auto plan = engine::plan_sync(f.options());
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  // Byte order puts "House%%Deep" before "House.crate" because '%' (0x25) sorts below '.' (0x2E).
  EXPECT_THAT(file_names(*plan), ElementsAre("Empty.crate", "House%%Deep.crate", "House.crate"));
  EXPECT_EQ(plan->total_tracks_scanned, 3u);
  EXPECT_EQ(plan->total_directories_scanned, 3u);
  EXPECT_EQ(plan->root_level_track_count, 1u);

  const std::string y = (f.music / "House/Deep/y.mp3").string();
  // Index 1 is the nested crate. Its file name joins the segments House and Deep with %%.
  const auto& deep = plan->changes[1];
  EXPECT_EQ(deep.kind, CrateChangeKind::new_crate);
  EXPECT_THAT(deep.source_path, ElementsAre("House", "Deep"));
  EXPECT_THAT(deep.tracks_before, IsEmpty());
  EXPECT_THAT(deep.tracks_after, ElementsAre(y));
  EXPECT_THAT(deep.added_tracks, ElementsAre(y));
  EXPECT_FALSE(deep.order_changed);
  EXPECT_EQ(plan->changes[0].kind, CrateChangeKind::new_crate);
  EXPECT_THAT(plan->changes[0].tracks_after, IsEmpty());
  EXPECT_THAT(plan->changes[2].tracks_after, ElementsAre((f.music / "House/x.mp3").string()));
}

TEST(PlanSync, FolderChecksAndEmptyLibraryFailWithTheirMessages) {
  const std::string no_media = "Unable to detect your media library. It doesn't exist.";
  const std::string no_serato = "Unable to detect your Serato library. It doesn't exist.";
  const std::string no_tracks =
      "Unable to find any supported files in your media library directory.";
  const std::string subcrates =
      "A pasta escolhida é a Subcrates, de dentro da biblioteca do Serato: escolha a pasta "
      "_Serato_ que a contém.";
  SyncFixture f;
  // Setup for the cases below: a real Subcrates folder, a lower-case "subcrates" elsewhere, a
  // symlink to Subcrates, a plain file, and music holding only folders and a notes.txt.
  fs::create_directories(f.serato / "Subcrates");
  fs::create_directories(f.dir / "Other" / "subcrates");
  fs::create_directory_symlink(f.serato / "Subcrates", f.dir / "Crates link");
  orvale_test::write_text(f.dir / "file", "");
  fs::create_directories(f.music / "Sub" / "Deeper");
  orvale_test::write_text(f.music / "Sub" / "notes.txt", "");

  struct Case {
    std::string music, serato, message;
  };
  // A missing music folder is reported before any Subcrates check. The Subcrates message also
  // covers a trailing slash, a trailing "/.", lower case and a symlink. Music with no supported
  // file gives no_tracks.
  const Case cases[] = {
      {(f.dir / "missing").string(), (f.dir / "missing too").string(), no_media},
      {(f.dir / "file").string(), f.serato.string(), no_media},
      {f.music.string(), (f.dir / "missing").string(), no_serato},
      {f.music.string(), (f.dir / "file").string(), no_serato},
      {(f.dir / "missing").string(), (f.serato / "Subcrates").string(), no_media},
      {f.music.string(), (f.serato / "Subcrates").string(), subcrates},
      {f.music.string(), (f.serato / "Subcrates").string() + "/", subcrates},
      {f.music.string(), (f.serato / "Subcrates/.").string(), subcrates},
      {f.music.string(), (f.dir / "Other/subcrates").string(), subcrates},
      {f.music.string(), (f.dir / "Crates link").string(), subcrates},
      {f.music.string(), f.serato.string(), no_tracks},
  };
  for (const auto& c : cases) {
    const auto plan = engine::plan_sync({c.music, c.serato, true});
    ASSERT_FALSE(plan.ok()) << c.music;
    EXPECT_EQ(plan.error().message, c.message) << c.music << " " << c.serato;
  }
}

// Tracks only at the top make no crate; they are counted as root-level tracks.
TEST(PlanSync, TracksOnlyAtTheTopPlanNoCrate) {
  SyncFixture f;
  f.track("a.mp3");
  f.track("b.wav");
  const auto plan = engine::plan_sync(f.options());
  ASSERT_TRUE(plan.ok());
  EXPECT_THAT(plan->changes, IsEmpty());
  EXPECT_EQ(plan->root_level_track_count, 2u);
  EXPECT_EQ(plan->total_tracks_scanned, 2u);
}

// An unmanaged House.crate that already lists exactly the folder's tracks is still reported as
// adopted, with nothing added.
TEST(PlanSync, ExistingUnmanagedCrateIsAdoptedEvenWhenEqual) {
  SyncFixture f;
  const std::string x = f.track("House/x.mp3");
  f.write_crate("House.crate", {x});
  const auto plan = engine::plan_sync(f.options());
  ASSERT_TRUE(plan.ok());
  ASSERT_EQ(plan->changes.size(), 1u);
  EXPECT_EQ(plan->changes[0].kind, CrateChangeKind::adopted_existing);
  EXPECT_THAT(plan->changes[0].tracks_before, ElementsAre(x));
  EXPECT_THAT(plan->changes[0].added_tracks, IsEmpty());
}

// House lists b before a, so only the order changes. Techno lists a missing track, which is
// removed. Loud lists l.mp3 twice. Quiet is managed but has no tracks and no file.
TEST(PlanSync, ManagedCrateChangesByContentAndOrder) {
  SyncFixture f;
  const std::string a = f.track("House/a.mp3");
  const std::string b = f.track("House/b.mp3");
  const std::string c = f.track("Techno/c.mp3");
  const std::string gone = (f.music / "Techno/gone.mp3").string();
  fs::create_directories(f.music / "Quiet");
  f.track("Loud/l.mp3");
  f.write_crate("House.crate", {b, a});
  f.write_crate("Techno.crate", {c, gone});
  f.write_crate("Loud.crate", {f.music.string() + "/Loud/l.mp3", f.music.string() + "/Loud/l.mp3"});
  manage(f, "House.crate", {"House"});
  manage(f, "Techno.crate", {"Techno"});
  manage(f, "Quiet.crate", {"Quiet"});
  manage(f, "Loud.crate", {"Loud"});

  const auto plan = engine::plan_sync(f.options());
  ASSERT_TRUE(plan.ok());
  const auto* house = f.change(*plan, "House.crate");
  EXPECT_EQ(house->kind, CrateChangeKind::updated);
  EXPECT_TRUE(house->order_changed);
  EXPECT_THAT(house->added_tracks, IsEmpty());
  EXPECT_THAT(house->removed_tracks, IsEmpty());
  // With sorting on, tracks_after is a then b, whatever the old crate said.
  EXPECT_THAT(house->tracks_after, ElementsAre(a, b));

  const auto* techno = f.change(*plan, "Techno.crate");
  EXPECT_EQ(techno->kind, CrateChangeKind::updated);
  EXPECT_FALSE(techno->order_changed);
  EXPECT_THAT(techno->removed_tracks, ElementsAre(gone));

  // A track listed twice where the folder holds it once: only the order flag says so.
  const auto* loud = f.change(*plan, "Loud.crate");
  EXPECT_EQ(loud->kind, CrateChangeKind::updated);
  EXPECT_TRUE(loud->order_changed);

  // No tracks, no references, no file: nothing to do.
  EXPECT_EQ(f.change(*plan, "Quiet.crate")->kind, CrateChangeKind::unchanged);
}

// After a first apply, Deep is deleted and Empty is renamed to Vazio, which already has a crate
// file. Both old crates are removed, House is unchanged, and Vazio.crate is adopted because the
// manifest does not list it.
TEST(PlanSync, DeletedOrRenamedFolderGivesRemovedChange) {
  SyncFixture f;
  f.example();
  ASSERT_TRUE(engine::apply_sync(f.options(), engine::plan_sync(f.options()).value(), {}).ok());
  fs::remove_all(f.music / "House" / "Deep");
  fs::rename(f.music / "Empty", f.music / "Vazio");
  f.write_crate("Vazio.crate", {});

  const auto plan = engine::plan_sync(f.options());
  ASSERT_TRUE(plan.ok());
  EXPECT_THAT(file_names(*plan),
              ElementsAre("Empty.crate", "House%%Deep.crate", "House.crate", "Vazio.crate"));
  const auto& removed = plan->changes[1];
  EXPECT_EQ(removed.kind, CrateChangeKind::removed);
  EXPECT_THAT(removed.source_path, ElementsAre("House", "Deep"));
  EXPECT_THAT(removed.tracks_before, ElementsAre((f.music / "House/Deep/y.mp3").string()));
  EXPECT_THAT(removed.tracks_after, IsEmpty());
  // A removed crate keeps its old list in tracks_before while removed_tracks stays empty.
  EXPECT_THAT(removed.removed_tracks, IsEmpty());
  EXPECT_EQ(plan->changes[0].kind, CrateChangeKind::removed);
  EXPECT_EQ(plan->changes[2].kind, CrateChangeKind::unchanged);
  EXPECT_EQ(plan->changes[3].kind, CrateChangeKind::adopted_existing);
}

// A reference outside the music folder is kept. x is dropped because the folder already supplies
// it. The Windows path is stored as Music/w.mp3. Gone.crate's folder does not exist, so its
// reference yields no extra track.
TEST(PlanSync, CrateReferencesFollowTheFolderTracks) {
  SyncFixture f;
  const std::string x = f.track("House/x.mp3");
  const std::string outside = (f.dir / "Elsewhere/e.mp3").string();
  auto refs = crate_references::load(f.serato).value();
  refs.add("House.crate", outside);
  refs.add("House.crate", x);
  refs.add("House.crate", "C:\\Music\\w.mp3");
  refs.add("Gone.crate", outside);
  ASSERT_TRUE(crate_references::save(f.serato, refs).ok());
  manage(f, "Gone.crate", {"Gone"});

  const auto plan = engine::plan_sync(f.options());
  ASSERT_TRUE(plan.ok());
  const auto* house = f.change(*plan, "House.crate");
  EXPECT_THAT(house->extra_tracks, ElementsAre(outside, "Music/w.mp3"));
  EXPECT_THAT(house->tracks_after, ElementsAre(x, outside, "Music/w.mp3"));
  EXPECT_THAT(f.change(*plan, "Gone.crate")->extra_tracks, IsEmpty());
}

// Both "not a crate" and the bare "vrsn" read as an empty crate rather than an error. Managed
// House becomes an update adding x; unmanaged Techno is adopted.
TEST(PlanSync, UnreadableCrateFileCountsAsEmpty) {
  SyncFixture f;
  const std::string x = f.track("House/x.mp3");
  f.track("Techno/t.mp3");
  orvale_test::write_text(f.crate_path("House.crate"), "not a crate");
  orvale_test::write_text(f.crate_path("Techno.crate"), "vrsn");
  manage(f, "House.crate", {"House"});

  const auto plan = engine::plan_sync(f.options());
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  const auto* house = f.change(*plan, "House.crate");
  EXPECT_EQ(house->kind, CrateChangeKind::updated);
  EXPECT_THAT(house->tracks_before, IsEmpty());
  EXPECT_THAT(house->added_tracks, ElementsAre(x));
  const auto* techno = f.change(*plan, "Techno.crate");
  EXPECT_EQ(techno->kind, CrateChangeKind::adopted_existing);
  EXPECT_THAT(techno->tracks_before, IsEmpty());
}

// Column-width blocks before the tracks must not hide them. The old path outside the folder is
// removed and x is kept.
TEST(PlanSync, CrateThatSeratoRewroteWithColumnWidthsKeepsItsTracks) {
  using namespace crate_bytes;
  SyncFixture f;
  const std::string x = f.track("House/x.mp3");
  manage(f, "House.crate", {"House"});
  orvale_test::write_text(f.crate_path("House.crate"),
                          header() + default_sort_block() + column_block("song", "211") +
                              column_block("artist", "54") + column_block("album", "315") +
                              track_block("/Users/dj/old.mp3") + track_block(x));

  const auto plan = engine::plan_sync(f.options());
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  const auto* house = f.change(*plan, "House.crate");
  EXPECT_EQ(house->kind, CrateChangeKind::updated);
  EXPECT_THAT(house->tracks_before, ElementsAre("/Users/dj/old.mp3", x));
  EXPECT_THAT(house->removed_tracks, ElementsAre("/Users/dj/old.mp3"));
  EXPECT_THAT(house->added_tracks, IsEmpty());
}

// A manifest whose managed_crates is a number stops the plan with exactly the message
// manifest::load gives.
TEST(PlanSync, BrokenStateFileEndsThePlan) {
  SyncFixture f;
  f.track("House/x.mp3");
  orvale_test::write_text(manifest::manifest_path(f.serato), "{\"managed_crates\": 3}");
  const auto plan = engine::plan_sync(f.options());
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.error().message, manifest::load(f.serato).error().message);
}

TEST(PlanSync, DiffTracksKeepsListOrderAndRepeats) {
  const std::vector<std::string> list = {"b", "a", "b", "c"};
  const std::vector<std::string> other = {"c"};
  // The set holds views into other, which must outlive it.
  const std::unordered_set<std::string_view> set(other.begin(), other.end());
  // Entries of list not in the set, in list order with repeats kept: {b, a, b, c} minus {c} gives
  // {b, a, b}.
  EXPECT_THAT(engine::diff_tracks(list, set), ElementsAre("b", "a", "b"));
}

}  // namespace

TEST(PlanSync, FolderTracksTakeTheirCrateFormInPlace) {
  // Each form the crate files store: kept whole, a drive's path dropped, a
  // drive letter dropped, backslashes made slashes.
  const orvale_app_lib::serato::crate_file::CratePaths drive(
      "/media/dj/USB/Sets", "/media/dj/USB/Sets",
      {{"/", "ext4", "/dev/sda1"}, {"/media/dj/USB", "exfat", "/dev/sdb1"}});
  // a.mp3 sits on the ext4 root and stays whole. b.mp3 and d.mp3 fall under /media/dj/USB and lose
  // that prefix. C:\Music\c.mp3 loses its drive letter. A backslash becomes a slash. "" stays "",
  // and "C:\" becomes "" since nothing follows the letter.
  const std::vector<std::string> paths = {"/home/dj/Música/a.mp3",
                                          "/media/dj/USB/Sets/b.mp3",
                                          "C:\\Music\\c.mp3",
                                          "/media/dj/USB/d.mp3",
                                          "/home/dj/back\\slash.mp3",
                                          "",
                                          "C:\\"};
  const std::vector<std::string> expected = {"/home/dj/Música/a.mp3",
                                             "Sets/b.mp3",
                                             "Music/c.mp3",
                                             "d.mp3",
                                             "/home/dj/back/slash.mp3",
                                             "",
                                             ""};
  // Only folder_tracks is checked, with an empty second argument.
  EXPECT_EQ(engine::diff_planned_crate(paths, {}, drive).folder_tracks, expected);
}
