// The duplicate finder on a drive some of whose folders answer errors, and on
// one pulled while the finder's answer is on screen.
#include <gtest/gtest.h>

#include <cerrno>

#include "duplicates/audio_fixture.h"
#include "duplicates/duplicate_scan.h"
#include "duplicates/trash_deletion.h"
#include "support/fault_drive.h"

namespace dups = orvale_app_lib::duplicates;
using orvale_test::FaultDrive;
using orvale_test::write_mp3;
using At = FaultDrive::At;

namespace {

TEST(FailingDrive, ScanCountsTheFoldersThatAreThereButCouldNotBeRead) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  const auto& files = drive.backing();
  write_mp3(files / "m/ok/one.mp3", "Artist", "Song");
  write_mp3(files / "m/ok/two.mp3", "Artist", "Song");
  write_mp3(files / "m/failing/a.mp3", "Artist", "Song");
  // A listing cut short keeps what it gave before the error.
  write_mp3(files / "m/pulled/b.mp3", "Other", "Tune");
  write_mp3(files / "m/pulled/c.mp3", "Other", "Tune");
  write_mp3(files / "m/locked/d.mp3", "Artist", "Song");
  write_mp3(files / "m/gone/e.mp3", "Artist", "Song");
  // A listing broken off by "not found" is no whole listing either.
  write_mp3(files / "m/cut/f.mp3", "Third", "Air");
  write_mp3(files / "m/cut/g.mp3", "Fourth", "Air");
  drive.fail({{At::open, "m/failing", EIO},
              {At::list, "m/pulled", ENOTCONN},
              {At::list, "m/cut", ENOENT},
              {At::look_up, "m/locked", EACCES},
              {At::open, "m/gone", ENOENT}});

  const auto result = dups::scan_for_duplicates((drive.root() / "m").string(), {});
  EXPECT_EQ(result.unreadable_folder_count, 4u);
  EXPECT_EQ(result.total_scanned, 4u);
  ASSERT_EQ(result.groups.size(), 1u);
  EXPECT_EQ(result.groups[0].tracks.size(), 2u);

  drive.fail({});
  const auto healthy = dups::scan_for_duplicates((drive.root() / "m").string(), {});
  EXPECT_EQ(healthy.unreadable_folder_count, 0u);
  EXPECT_EQ(healthy.total_scanned, 9u);
}

TEST(FailingDrive, DeletingFromAPulledDriveSaysItWasDisconnected) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  write_mp3(drive.backing() / "m/one.mp3", "Artist", "Song");
  const std::string path = (drive.root() / "m/one.mp3").string();
  drive.pull();

  const auto outcomes = dups::delete_tracks_to_trash({path});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].deleted);
  EXPECT_EQ(outcomes[0].error, "A unidade foi desconectada ou deixou de responder");
}

}  // namespace
