#include "fs/look_up.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "fs/unique_fd.h"
#include "support/fault_drive.h"
#include "support/test_support.h"

namespace {

namespace fsys = std::filesystem;
namespace ofs = orvale_app_lib::fs;
using ofs::Kind;
using ofs::Links;
using orvale_test::FaultDrive;
using At = FaultDrive::At;

// One of each thing a name can stand for, in a folder of the test's own.
struct Things {
  orvale_test::TempDir dir;
  Things() {
    orvale_test::write_text(dir / "file", "x");
    fsys::create_directory(dir / "folder");
    fsys::create_symlink("file", dir / "link");
    fsys::create_symlink("gone", dir / "dangling");
    fsys::create_symlink("loop", dir / "loop");
    fsys::create_symlink("file/below", dir / "through_file");
    EXPECT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  }
};

TEST(LookUp, AnswersWhatEachNameIsFollowedOrNot) {
  Things things;
  struct Case {
    const char* name;
    Kind followed;
    Kind kept;
  };
  const Case cases[] = {
      {"file", Kind::file, Kind::file},
      {"folder", Kind::folder, Kind::folder},
      {"link", Kind::file, Kind::link},
      // A link to nothing, or to itself, is there: it is no free name.
      {"dangling", Kind::broken_link, Kind::link},
      {"loop", Kind::broken_link, Kind::link},
      {"through_file", Kind::broken_link, Kind::link},
      {"fifo", Kind::other, Kind::other},
      {"missing", Kind::absent, Kind::absent},
      // A step of the path that is no folder: nothing of that name.
      {"file/below", Kind::absent, Kind::absent},
      {"dangling/below", Kind::absent, Kind::absent},
  };
  const ofs::UniqueFd folder(::open(things.dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_GE(folder.get(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fsys::path path = things.dir / c.name;
    for (const auto& [links, kind] :
         {std::pair{Links::follow, c.followed}, {Links::keep, c.kept}}) {
      const ofs::LookUp by_path = ofs::look_up(path, links);
      const ofs::LookUp in_folder = ofs::look_up_at(folder.get(), c.name, links);
      for (const ofs::LookUp& found : {by_path, in_folder}) {
        EXPECT_FALSE(found.failed()) << found.error();
        EXPECT_EQ(found.kind(), kind);
        EXPECT_EQ(found.absent(), kind == Kind::absent);
        EXPECT_TRUE(found.or_error().ok());
      }
    }
  }
  // An empty path names nothing, as the system says; held open, an empty
  // name is the folder itself.
  EXPECT_TRUE(ofs::look_up("").absent());
  EXPECT_TRUE(ofs::look_up_at(folder.get(), "").is(Kind::folder));
  // The broken link's answer is the link's own.
  EXPECT_TRUE(S_ISLNK(ofs::look_up(things.dir / "dangling").status().st_mode));

  const ofs::UniqueFd fifo(::open((things.dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_GE(fifo.get(), 0);
  EXPECT_TRUE(ofs::look_up_fd(fifo.get(), things.dir / "fifo").is(Kind::other));
  EXPECT_TRUE(ofs::look_up_fd(folder.get(), things.dir.path()).is(Kind::folder));
}

TEST(LookUp, AFailedLookUpIsTheErrorWithItsCauseNeverAbsence) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  orvale_test::write_text(drive.backing() / "Music/a.mp3", "");
  fsys::create_symlink("gone", drive.backing() / "Music/dangling");
  for (int err : {EIO, EACCES, ENOTCONN}) {
    SCOPED_TRACE(err);
    drive.fail({{At::look_up, "Music/*", err}});
    for (const char* name : {"a.mp3", "missing.mp3", "dangling"}) {
      for (Links links : {Links::follow, Links::keep}) {
        const ofs::LookUp found = ofs::look_up(drive.root() / "Music" / name, links);
        ASSERT_TRUE(found.failed()) << name;
        EXPECT_EQ(found.error(), err);
        EXPECT_FALSE(found.absent());
        EXPECT_FALSE(found.is(Kind::absent));
        const auto said = found.or_error();
        ASSERT_FALSE(said.ok());
        EXPECT_EQ(said.error().message, "Não foi possível ler '" +
                                            (drive.root() / "Music" / name).string() +
                                            "': " + orvale_app_lib::errno_text(err) + ".");
      }
    }
  }
  // A drive pulled: every look-up fails, none reads as absence.
  drive.fail({});
  drive.pull();
  const ofs::LookUp gone = ofs::look_up(drive.root() / "Music/a.mp3");
  EXPECT_TRUE(gone.failed());
  EXPECT_EQ(gone.error(), ENOTCONN);
}

}  // namespace
