/*
 * Tests the search for a finished slskd download in one folder (locate_completed_file) and the
 * snapshot of same-named files taken beforehand (stamps_of_files_named). Helpers write files with
 * chosen contents and modification times, and build a SoughtFile from a name, the earliest
 * acceptable time, earlier stamps and an optional size. Accepted names are the exact name or that
 * name with "_" and digits before the extension, modified no earlier than the request. Links,
 * non-regular files, subfolders, earlier files and wrong sizes are left out, and an unreadable
 * folder or entry is an error rather than an empty result.
 */
#include "download/slskd/locate_completed_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "error/cause_text.h"
#include "support/fault_drive.h"
#include "support/test_support.h"

namespace sl = orvale_app_lib::download::slskd;
namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Sets the modification time after writing, since writing would otherwise stamp the current time.
// The default content "audio" is 5 bytes.
stdfs::path file_at(const stdfs::path& path, stdfs::file_time_type modified,
                    const std::string& bytes = "audio") {
  orvale_test::write_text(path, bytes);
  stdfs::last_write_time(path, modified);
  return path;
}

// By default the SoughtFile carries no earlier stamps and no expected size.
sl::SoughtFile sought(std::string name, stdfs::file_time_type earliest,
                      std::vector<sl::FileStamp> before = {},
                      std::optional<std::uint64_t> bytes = std::nullopt) {
  return {std::move(name), earliest, std::move(before), bytes};
}

// A failed look-up fails the test and yields an empty list, so the caller's comparison fails as
// well.
std::vector<stdfs::path> located(const stdfs::path& folder, const sl::SoughtFile& s) {
  auto found = sl::locate_completed_file(folder, s);
  EXPECT_TRUE(found.ok()) << found.error().message;
  return found ? *found : std::vector<stdfs::path>{};
}

// Same convention for the snapshot: an error fails the test and returns no stamps.
std::vector<sl::FileStamp> stamps(const stdfs::path& folder, const std::string& name) {
  auto found = sl::stamps_of_files_named(folder, name);
  EXPECT_TRUE(found.ok()) << found.error().message;
  return found ? *found : std::vector<sl::FileStamp>{};
}

}  // namespace

// Of the seven files only the exact name and the "_digits" variant qualify. The subfolder, other
// letter case, ".part", "_x1" and the bare "_" are all rejected.
TEST(LocateCompletedFile, TakesOnlyTheFolderItselfAndTheNamesSlskdGives) {
  orvale_test::TempDir dir;
  const auto requested = stdfs::file_time_type::clock::now();
  const auto own = file_at(dir / "Song.mp3", requested + 1s);
  const auto renamed = file_at(dir / "Song_638700000000000000.mp3", requested + 2s);
  file_at(dir / "old" / "Song.mp3", requested + 5s);  // a folder below: never
  file_at(dir / "song.mp3", requested + 5s);          // letter case matters
  file_at(dir / "Song.mp3.part", requested + 5s);
  file_at(dir / "Song_x1.mp3", requested + 5s);
  file_at(dir / "Song_.mp3", requested + 5s);

  // Both qualifying files are modified at or after the request (+1s, +2s). The order checked is
  // the order returned.
  EXPECT_EQ(located(dir.path(), sought("Song.mp3", requested)),
            (std::vector<stdfs::path>{own, renamed}));
  // Modified before the request: never this download's.
  EXPECT_EQ(located(dir.path(), sought("Song.mp3", requested + 3s)), std::vector<stdfs::path>{});
  // A folder that does not exist is a successful empty result, not an error.
  EXPECT_EQ(located(dir / "missing", sought("Song.mp3", requested)), std::vector<stdfs::path>{});
  // An empty sought name matches nothing.
  EXPECT_EQ(located(dir.path(), sought("", requested)), std::vector<stdfs::path>{});
}

// Contents are sized on purpose: "this one" and "now mine" are 8 bytes, "another size" 12 and
// "earlier download" 16, so the expected size singles files out.
TEST(LocateCompletedFile, LeavesOutWhatWasThereBeforeAndWhatIsNotTheReportedSize) {
  orvale_test::TempDir dir;
  const auto requested = stdfs::file_time_type::clock::now() - 1s;
  // An earlier download's file, fresh as this one.
  const auto earlier = file_at(dir / "Song.mp3", requested + 1s, "earlier download");
  // The snapshot holds just Song.mp3 because no numbered variant exists yet.
  const auto before = stamps(dir.path(), "Song.mp3");
  ASSERT_EQ(before.size(), 1u);
  const auto other_size = file_at(dir / "Song_1.mp3", requested + 1s, "another size");
  const auto own = file_at(dir / "Song_2.mp3", requested + 1s, "this one");

  EXPECT_EQ(located(dir.path(), sought("Song.mp3", requested, before, 8)),
            std::vector<stdfs::path>{own});
  // The earlier file gone and another put under its name, on its inode even:
  // a new file.
  stdfs::remove(earlier);
  // The replacement has a different time and contents, so its stamp no longer matches the
  // snapshot. With size 8 it then qualifies alongside own.
  file_at(dir / "Song.mp3", requested + 2s, "now mine");
  EXPECT_EQ(located(dir.path(), sought("Song.mp3", requested, before, 8)),
            (std::vector<stdfs::path>{dir / "Song.mp3", own}));
  // With 12 bytes only Song_1.mp3 fits.
  EXPECT_EQ(located(dir.path(), sought("Song.mp3", requested, before, 12)).size(), 1u);
  (void)other_size;
}

// A FIFO under the exact name, a file link and a folder link must all be ignored. A real file
// beside them is still found.
TEST(LocateCompletedFile, FollowsNoLinkAndSkipsWhatIsNotAPlainFile) {
  orvale_test::TempDir dir;
  orvale_test::TempDir user;
  const auto requested = stdfs::file_time_type::clock::now() - 1s;
  // mkfifo makes a named pipe, not a regular file.
  ASSERT_EQ(::mkfifo((dir / "Song.mp3").c_str(), 0600), 0);
  // The user's files, newer than any download, through a link of the sought
  // name and a link in place of the folder.
  file_at(user / "Song.mp3", requested + 1h);
  stdfs::create_symlink(user / "Song.mp3", dir / "Song_1.mp3");
  stdfs::create_directory_symlink(user.path(), dir / "Album");
  EXPECT_EQ(located(dir.path(), sought("Song.mp3", requested)), std::vector<stdfs::path>{});
  // Looking through the linked folder finds nothing, though the target holds a fresh Song.mp3.
  EXPECT_EQ(located(dir / "Album", sought("Song.mp3", requested)), std::vector<stdfs::path>{});
  // The snapshot doesn't follow the folder link either.
  EXPECT_TRUE(stamps(dir / "Album", "Song.mp3").empty());

  const auto real = file_at(dir / "Song_2.mp3", requested + 1s);
  EXPECT_EQ(located(dir.path(), sought("Song.mp3", requested)), std::vector<stdfs::path>{real});
}

// A folder or entry that cannot be read is said, with its cause: a listing
// cut short is not a folder without the file, nor an entry that cannot be
// looked at one that is not there.
TEST(LocateCompletedFile, AFolderOrEntryThatCannotBeReadFailsTheLook) {
  // Skips the test when no FaultDrive can be mounted.
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  using At = orvale_test::FaultDrive::At;
  struct Case {
    const char* what;
    orvale_test::FaultDrive::Fault fault;
    std::string unreadable;  // below the drive's top
  };
  const Case cases[] = {
      {"the folder's own look-up", {At::look_up, "Album", EACCES}, "Album"},
      {"the folder cannot be opened", {At::open, "Album", EIO}, "Album"},
      {"the listing breaks off", {At::list, "Album", EIO}, "Album"},
      {"an entry's look-up", {At::look_up, "Album/Song_2.mp3", EIO}, "Album/Song_2.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvale_test::FaultDrive drive;
    const auto requested = stdfs::file_time_type::clock::now() - 1s;
    // Files go in through the backing folder before the fault is set, so only reads through root
    // are affected.
    file_at(drive.backing() / "Album" / "Song_1.mp3", requested + 1s);
    file_at(drive.backing() / "Album" / "Song_2.mp3", requested + 1s);
    drive.fail({c.fault});
    const auto folder = drive.root() / "Album";
    // The message quotes the failing path as seen through root, followed by the errno text and a
    // final period. Both functions must produce it word for word.
    const std::string expected = "Não foi possível ler '" + (drive.root() / c.unreadable).string() +
                                 "': " + orvale_app_lib::errno_text(c.fault.err) + ".";
    const auto found = sl::locate_completed_file(folder, sought("Song.mp3", requested));
    // Printing the count shows what was found if the look-up wrongly succeeded.
    ASSERT_FALSE(found.ok()) << found->size();
    EXPECT_EQ(found.error().message, expected);
    const auto before = sl::stamps_of_files_named(folder, "Song.mp3");
    ASSERT_FALSE(before.ok()) << before->size();
    EXPECT_EQ(before.error().message, expected);
  }
}
