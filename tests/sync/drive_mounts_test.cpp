// A drive reached the other ways DJs mount it: a folder of it bound into the
// home, or the whole drive mounted at /mnt or /media itself. The crates name
// every track from the drive's top all the same, the crate editor's
// references included. The drive is a real exFAT image through FUSE, in the
// test process's own mount namespace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/sync_commands.h"
#include "support/bind_mount.h"
#include "support/crate_tracks.h"
#include "support/fuse_drive.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
using orvale_test::BindMount;
using orvale_test::crate_tracks;
using orvale_test::DriveFormat;
using orvale_test::FuseDrive;
using ::testing::ElementsAre;

TEST(DriveMounts, CratesNameTracksFromTheDrivesTopHoweverItIsMounted) {
  ORVALE_SKIP_WITHOUT_DRIVE(DriveFormat::exfat);
  FuseDrive drive(DriveFormat::exfat);
  orvale_test::TempDir home;
  const std::string folder = "Músicas DJ";
  orvale_test::write_text(drive / (folder + "/House/a1.mp3"), "a");
  orvale_test::write_text(drive / (folder + "/Techno/t1.mp3"), "t");
  fs::create_directories(drive / "_Serato_");

  struct Case {
    fs::path shown;  // what is bound
    fs::path at;     // where
    fs::path music;  // the music folder as the user chose it
  };
  const Case cases[] = {
      {drive / folder, home.path() / "dj/Music", home.path() / "dj/Music"},
      {drive.root(), "/mnt", "/mnt/" + folder},
      {drive.root(), "/media", "/media/" + folder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at.string());
    // Mounting happens in this process's namespace, but a folder made here would not.
    if (c.at.parent_path() == "/" && !fs::is_directory(c.at)) {
      ADD_FAILURE() << "no " << c.at << " to mount the drive at";
      continue;
    }
    fs::remove_all(drive / "_Serato_");
    const fs::path serato = drive / "_Serato_";
    fs::create_directories(serato);
    const BindMount bound(c.shown, c.at);

    orvale_test::FakeAppHandle app;
    const commands::SyncRequest sync{c.music.string(), serato.string(), true};
    const auto synced = commands::run_sync(app, sync);
    ASSERT_TRUE(synced.ok()) << synced.error().message;
    EXPECT_THAT(crate_tracks(serato, "House.crate"), ElementsAre(folder + "/House/a1.mp3"));

    // A track added to another crate by its path on this computer is listed
    // in the same form as the crate's own.
    commands::ApplyCrateChangesRequest edit{sync, {}, {}};
    edit.references = {{(c.music / "House/a1.mp3").string(), "Techno.crate"}};
    const auto edited = commands::apply_crate_changes(app, edit);
    ASSERT_TRUE(edited.ok()) << edited.error().message;
    EXPECT_THAT(crate_tracks(serato, "Techno.crate"),
                ElementsAre(folder + "/Techno/t1.mp3", folder + "/House/a1.mp3"));
  }
}

}  // namespace
