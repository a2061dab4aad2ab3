// A music library on a drive, mounted where systems mount drives: the crates
// name each track from the drive's top, and the crate editor's references,
// moves included, work in that form. Each test mounts a real file system in a
// mount namespace of its own and skips where the process may not (not root).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/command.h"
#include "serato/crate_references.h"
#include "support/command_lookup.h"
#include "support/crate_tracks.h"
#include "support/private_drive.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
using orvale_test::crate_tracks;
using orvale_test::PrivateDrive;
using orvale_test::run_command;
using ::testing::ElementsAre;

// Builds the body that run_sync takes: both library paths as strings with alphabetical sorting on;
// edit_request starts from it, so every edit names the same two libraries the sync used.
commands::Json sync_request(const fs::path& music, const fs::path& serato) {
  return {{"music_library_path", music.string()},
          {"serato_library_path", serato.string()},
          {"sort_alphabetically", true}};
}

// Adds the crate editor's operations (from/to pairs) and references (track_path with
// crate_file_name) to a sync request; both Json values are moved in.
commands::Json edit_request(const fs::path& music, const fs::path& serato,
                            commands::Json operations, commands::Json references) {
  commands::Json request = sync_request(music, serato);
  request["operations"] = std::move(operations);
  request["references"] = std::move(references);
  return request;
}

// Each case gives the drive's mount top, the music folder's path below that top, and the names
// House.crate must then hold.
TEST(DriveLibrary, CratesNameTracksFromTheDrivesTopWhereverItIsMounted) {
  struct Case {
    const char* top;
    const char* music_below_top;
    std::vector<std::string> house;
  };
  // The first four tops differ only in where the drive is mounted and expect the same names, which
  // start at the drive's top and so at Music; the last keeps the music at the top itself, so its
  // names start at House.
  const Case cases[] = {
      {"/media/DJDRIVE", "Music", {"Music/House/a2.mp3", "Music/House/b.mp3"}},
      {"/media/ana/DJDRIVE", "Music", {"Music/House/a2.mp3", "Music/House/b.mp3"}},
      {"/run/media/ana/DJDRIVE", "Music", {"Music/House/a2.mp3", "Music/House/b.mp3"}},
      {"/mnt/DJDRIVE", "Music", {"Music/House/a2.mp3", "Music/House/b.mp3"}},
      {"/mnt/DJDRIVE2", "", {"House/a2.mp3", "House/b.mp3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top);
    std::string why;
    auto drive = PrivateDrive::mount_at(c.top, why);
    // GTEST_SKIP ends the whole test here, so the cases after one that cannot mount are skipped
    // too.
    if (!drive) GTEST_SKIP() << why;
    const fs::path music = drive->top() / c.music_below_top;
    const fs::path serato = drive->top() / "_Serato_";
    orvale_test::write_text(music / "House/a2.mp3", "a");
    orvale_test::write_text(music / "House/b.mp3", "b");
    // A subfolder gives a second crate, named with %% between folder names as House%%Deep.crate.
    orvale_test::write_text(music / "House/Deep/d.mp3", "d");
    fs::create_directories(serato);

    orvale_test::FakeAppHandle app;
    const auto summary = run_command("run_sync", {{"request", sync_request(music, serato)}}, app);
    ASSERT_TRUE(summary.ok()) << summary.error().message;
    EXPECT_EQ(crate_tracks(serato, "House.crate"), c.house);
    // With "Music" this gives "Music/" and with "" it stays empty, so the Deep track is expected
    // as Music/House/Deep/d.mp3 or House/Deep/d.mp3.
    const std::string below = *c.music_below_top ? std::string(c.music_below_top) + "/" : "";
    EXPECT_THAT(crate_tracks(serato, "House%%Deep.crate"), ElementsAre(below + "House/Deep/d.mp3"));
  }
}

TEST(DriveLibrary, TheCrateEditorAddsDriveRelativeReferencesThatFollowMoves) {
  std::string why;
  auto drive = PrivateDrive::mount_at("/media/DJDRIVE", why);
  if (!drive) GTEST_SKIP() << why;
  const fs::path music = drive->top() / "Music";
  const fs::path serato = drive->top() / "_Serato_";
  orvale_test::write_text(music / "Brasileiras/Forró/Xote dos Milagres.mp3", "x");
  orvale_test::write_text(music / "Techno/t.mp3", "t");
  fs::create_directories(serato);
  orvale_test::FakeAppHandle app;
  ASSERT_TRUE(run_command("run_sync", {{"request", sync_request(music, serato)}}, app).ok());
  // The name as the crate holds it: the path below the drive's top, not the mounted absolute path.
  const std::string xote = "Music/Brasileiras/Forró/Xote dos Milagres.mp3";
  ASSERT_THAT(crate_tracks(serato, "Brasileiras%%Forró.crate"), ElementsAre(xote));

  // The track as the plan lists it, added to another crate, beside a rename.
  const auto added = run_command(
      "apply_crate_changes",
      {{"request",
        edit_request(music, serato,
                     {{{"from", (music / "Techno").string()}, {"to", (music / "Tekno").string()}}},
                     {{{"track_path", xote}, {"crate_file_name", "Tekno.crate"}}})}},
      app);
  // One request renames Techno to Tekno and adds the track to Tekno.crate, a crate that exists
  // only under the new name; the folder's own track comes first, then the reference.
  ASSERT_TRUE(added.ok()) << added.error().message;
  EXPECT_THAT(crate_tracks(serato, "Tekno.crate"), ElementsAre("Music/Tekno/t.mp3", xote));

  // The folder that holds the track moves into the crate, then the track itself is
  // renamed: the reference follows both.
  const auto moved =
      run_command("apply_crate_changes",
                  {{"request", edit_request(music, serato,
                                            {{{"from", (music / "Brasileiras").string()},
                                              {"to", (music / "Tekno/Brasileiras").string()}}},
                                            commands::Json::array())}},
                  app);
  ASSERT_TRUE(moved.ok()) << moved.error().message;
  // Moving the folder that holds the track rewrites the reference to the track's new place below
  // Tekno.
  EXPECT_THAT(
      crate_tracks(serato, "Tekno.crate"),
      ElementsAre("Music/Tekno/t.mp3", "Music/Tekno/Brasileiras/Forró/Xote dos Milagres.mp3"));
  // The track's folder as it stands after the move, used as the base for the file rename.
  const fs::path forro = music / "Tekno/Brasileiras/Forró";
  const auto renamed =
      run_command("apply_crate_changes",
                  {{"request", edit_request(music, serato,
                                            {{{"from", (forro / "Xote dos Milagres.mp3").string()},
                                              {"to", (forro / "Xote.mp3").string()}}},
                                            commands::Json::array())}},
                  app);
  ASSERT_TRUE(renamed.ok()) << renamed.error().message;
  EXPECT_THAT(crate_tracks(serato, "Tekno.crate"),
              ElementsAre("Music/Tekno/t.mp3", "Music/Tekno/Brasileiras/Forró/Xote.mp3"));
  // The references file holds only the added track, not Tekno's own t.mp3, and keeps it in
  // drive-relative form after both the move and the rename.
  EXPECT_THAT(orvale_app_lib::serato::crate_references::load(serato.string())
                  .value()
                  .references.at("Tekno.crate"),
              ElementsAre("Music/Tekno/Brasileiras/Forró/Xote.mp3"));
}

}  // namespace
