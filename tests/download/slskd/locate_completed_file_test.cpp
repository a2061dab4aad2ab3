#include "download/slskd/locate_completed_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_support.h"

namespace sl = orvale_app_lib::download::slskd;
namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

namespace {

stdfs::path file_at(const stdfs::path& path, stdfs::file_time_type modified) {
  orvale_test::write_text(path, "audio");
  stdfs::last_write_time(path, modified);
  return path;
}

}  // namespace

TEST(LocateCompletedFile, PicksTheNewestOfTheExactNameSinceTheRequest) {
  orvale_test::TempDir dir;
  const auto requested = stdfs::file_time_type::clock::now();
  file_at(dir / "old/Song.mp3", requested - 1s);  // before the request: never
  const auto newer = file_at(dir / "b/c/Song.mp3", requested + 2s);
  file_at(dir / "a/Song.mp3", requested + 1s);
  file_at(dir / "a/song.mp3", requested + 5s);  // letter case matters
  file_at(dir / "Song.mp3.part", requested + 5s);
  file_at(dir / "Song_x1.mp3", requested + 5s);
  file_at(dir / "Song_.mp3", requested + 5s);

  EXPECT_EQ(sl::locate_completed_file(dir.path(), "@@peer\\Music\\Album/Song.mp3", requested),
            newer);
  EXPECT_EQ(sl::locate_completed_file(dir / "old", "Song.mp3", requested), std::nullopt);
  EXPECT_EQ(sl::locate_completed_file(dir / "old", "Song.mp3", requested - 1s),
            dir / "old/Song.mp3");
  EXPECT_EQ(sl::locate_completed_file(dir / "missing", "Song.mp3", requested), std::nullopt);
}

TEST(LocateCompletedFile, FollowsNoLinkAndSkipsWhatIsNotAPlainFile) {
  orvale_test::TempDir dir;
  orvale_test::TempDir user;
  const auto requested = stdfs::file_time_type::clock::now() - 1s;
  stdfs::create_directories(dir / "a");
  stdfs::create_directory_symlink(dir.path(), dir / "a/loop");
  ASSERT_EQ(::mkfifo((dir / "a/Song.mp3").c_str(), 0600), 0);
  // The user's files, newer than any download, through a link to their
  // folder and a link of the sought name.
  file_at(user / "Song.mp3", requested + 1h);
  stdfs::create_directory_symlink(user.path(), dir / "Music");
  stdfs::create_symlink(user / "Song.mp3", dir / "a/Song_1.mp3");
  EXPECT_EQ(sl::locate_completed_file(dir.path(), "x\\Song.mp3", requested), std::nullopt);

  const auto real = file_at(dir / "b/Song.mp3", requested + 1s);
  EXPECT_EQ(sl::locate_completed_file(dir.path(), "x\\Song.mp3", requested), real);
  // A peer's name cannot point outside the tree.
  EXPECT_EQ(sl::locate_completed_file(dir / "b", "x\\..", requested), std::nullopt);
  EXPECT_EQ(sl::locate_completed_file(dir / "b", "x\\", requested), std::nullopt);
}

TEST(LocateCompletedFile, FindsTheNameSlskdGivesWhenTheFileAlreadyExists) {
  orvale_test::TempDir dir;
  const auto requested = stdfs::file_time_type::clock::now();
  file_at(dir / "Album/Song.mp3", requested - 10s);  // an earlier download's
  const auto renamed = file_at(dir / "Album/Song_638700000000000000.mp3", requested + 1s);
  EXPECT_EQ(sl::locate_completed_file(dir.path(), "x\\Album\\Song.mp3", requested), renamed);
}
