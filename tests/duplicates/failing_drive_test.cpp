// The duplicate finder on a drive some of whose folders answer errors, and on
// one pulled while the finder's answer is on screen.
#include <gmock/gmock.h>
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
  drive.fail({{At::open, "m/failing", EIO},
              {At::list, "m/pulled", ENOTCONN},
              {At::look_up, "m/locked", EACCES},
              {At::open, "m/gone", ENOENT}});

  const auto result = dups::scan_for_duplicates((drive.root() / "m").string(), {});
  EXPECT_EQ(result.unreadable_folder_count, 3u);
  EXPECT_EQ(result.total_scanned, 3u);
  ASSERT_EQ(result.groups.size(), 1u);
  EXPECT_EQ(result.groups[0].tracks.size(), 2u);

  drive.fail({});
  const auto healthy = dups::scan_for_duplicates((drive.root() / "m").string(), {});
  EXPECT_EQ(healthy.unreadable_folder_count, 0u);
  EXPECT_EQ(healthy.total_scanned, 7u);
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

// The Trash's record is what lets the desktop put a file back: a file whose
// record the drive did not keep whole is no deleted file, it goes back where
// it was. A fault at any call that writes the record, and a drive that takes
// the record's bytes and keeps none.
TEST(FailingDrive, ATrackWhoseTrashRecordWasNotKeptStaysWhereItWas) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  const char* const kRecords = ".Trash-*/info/*";
  const FaultDrive::Fault faults[] = {
      {At::create, kRecords, ENOSPC}, {At::write, kRecords, ENOSPC}, {At::write, kRecords, EIO},
      {At::flush, kRecords, EIO},     {At::rename, kRecords, EROFS}, {At::short_write, kRecords, 0},
      {At::lost_write, kRecords, 0},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault.at));
    SCOPED_TRACE(fault.err);
    FaultDrive drive;
    write_mp3(drive.backing() / "m/one.mp3", "Artist", "Song");
    const std::string bytes = orvale_test::read_text(drive.backing() / "m/one.mp3");
    // An older file of the same name in the Trash, with its own whole record.
    orvale_test::write_text(drive.backing() / ".Trash-0/files/one.mp3", "older");
    orvale_test::write_text(drive.backing() / ".Trash-0/info/one.mp3.trashinfo",
                            "[Trash Info]\nPath=old/one.mp3\nDeletionDate=2020-01-01T00:00:00\n");
    const std::string path = (drive.root() / "m/one.mp3").string();
    drive.fail({fault});

    const auto outcomes = dups::delete_tracks_to_trash({path});
    drive.fail({});
    ASSERT_EQ(outcomes.size(), 1u);
    if (outcomes[0].deleted) {
      const std::string record =
          orvale_test::read_text(drive.backing() / ".Trash-0/info/one.2.mp3.trashinfo");
      EXPECT_THAT(record, ::testing::HasSubstr("\nPath=m/one.mp3\nDeletionDate="));
      EXPECT_EQ(orvale_test::read_text(drive.backing() / ".Trash-0/files/one.2.mp3"), bytes);
    } else {
      EXPECT_EQ(orvale_test::read_text(drive.backing() / "m/one.mp3"), bytes);
      EXPECT_FALSE(std::filesystem::exists(drive.backing() / ".Trash-0/files/one.2.mp3"));
      EXPECT_FALSE(std::filesystem::exists(drive.backing() / ".Trash-0/info/one.2.mp3.trashinfo"));
      ASSERT_TRUE(outcomes[0].error.has_value());
      EXPECT_THAT(*outcomes[0].error, ::testing::Not(::testing::HasSubstr("Unable")));
    }
    EXPECT_EQ(orvale_test::read_text(drive.backing() / ".Trash-0/files/one.mp3"), "older");
    if (fault.at == At::lost_write) EXPECT_FALSE(outcomes[0].deleted);
  }
}

}  // namespace
