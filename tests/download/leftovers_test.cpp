#include "download/leftovers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <string>

#include "download/finishing/finish.h"
#include "download/media_fixture.h"
#include "support/test_support.h"

namespace dl = orvale_app_lib::download;
namespace stdfs = std::filesystem;
using orvale_test::TempDir;

using orvale_test::names_in;

namespace {

// The pid of a process that has ended.
long ended_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

}  // namespace

// A program killed while it finishes an MP3 leaves its temporary file; the
// next start removes it, and only it.
TEST(RemoveLeftovers, RemovesTheTemporaryFileOfAKilledFinishing) {
  TempDir downloads, music, records, temp;
  orvale_test::write_tone(downloads / "a.flac", {"flac", "flac", 2, 44100, 60.0, 0.2});
  // The user's own files, one of them named like a temporary file.
  orvale_test::write_text(music / "Banda - Outra.part.mp3", "the user's");
  orvale_test::write_text(music / "Banda - Velha.mp3", "the user's");

  const pid_t child = ::fork();
  if (child == 0) {
    dl::FinishingControl control;
    control.keep_records_in(records.path());
    (void)dl::finalize_downloaded_audio(downloads / "a.flac", music.path(), "Banda", "Faixa",
                                        {std::nullopt, {}, &control, {}, {}, {}, {}});
    ::_exit(0);
  }
  // Killed once the note is whole: a draft still being written names no file.
  const auto noted = [&] {
    for (const auto& name : names_in(records.path()))
      if (!name.starts_with(".")) return true;
    return false;
  };
  while (!noted() || !stdfs::exists(music / "Banda - Faixa.part.mp3")) ::usleep(1000);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  dl::remove_leftovers(records.path(), temp.path());
  EXPECT_EQ(names_in(music.path()),
            (std::set<std::string>{"Banda - Outra.part.mp3", "Banda - Velha.mp3"}));
  EXPECT_TRUE(names_in(records.path()).empty());
}

TEST(RemoveLeftovers, KeepsWhatIsNotTheRecordedFileOrBelongsToARunningProgram) {
  TempDir music, records, temp, aside;
  const long ended = ended_pid();
  const auto note = [&](long pid, int n, const stdfs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    orvale_test::write_text(
        records / ("part-" + std::to_string(pid) + "-" + std::to_string(n)),
        std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + "\n" + file.string());
  };
  // Another file took the name since: it is not the one recorded.
  orvale_test::write_text(music / "Replaced.part.mp3", "old");
  note(ended, 1, music / "Replaced.part.mp3");
  // (kept alive aside, so that the new file cannot get its inode)
  stdfs::rename(music / "Replaced.part.mp3", aside / "old");
  orvale_test::write_text(music / "Replaced.part.mp3", "the user's");
  // This very process is still writing it.
  orvale_test::write_text(music / "Running.part.mp3", "in flight");
  note(::getpid(), 2, music / "Running.part.mp3");
  // Notes cut short while being written: an ended writer's goes, a running one's stays.
  const std::string drafts[] = {".part-" + std::to_string(ended) + "-3",
                                ".part-" + std::to_string(::getpid()) + "-4"};
  for (const auto& draft : drafts) orvale_test::write_text(records / draft, "");

  dl::remove_leftovers(records.path(), temp.path());
  EXPECT_EQ(names_in(music.path()),
            (std::set<std::string>{"Replaced.part.mp3", "Running.part.mp3"}));
  EXPECT_EQ(names_in(records.path()),
            (std::set<std::string>{"part-" + std::to_string(::getpid()) + "-2", drafts[1]}));
}

// A temporary file its step could not remove (its drive pulled) is noted as
// left; once the drive is back, under other numbers, the file is known by its
// path, its kind of name and when it was last written. While the drive is
// away the note waits.
TEST(RemoveLeftovers, RemovesALeftFileOnceItsDriveIsBack) {
  TempDir music, records, temp;
  const std::time_t now = std::time(nullptr);
  const auto left_note = [&](int n, const stdfs::path& file, std::time_t made, std::time_t left) {
    // Numbers no file here has: the drive came back under others.
    orvale_test::write_text(
        records / ("part-" + std::to_string(::getpid()) + "-" + std::to_string(n)),
        "1 1 " + std::to_string(made) + " " + std::to_string(left) + "\n" + file.string());
  };
  orvale_test::write_text(music / "Banda - Faixa.part.mp3", "partial");
  left_note(1, music / "Banda - Faixa.part.mp3", now - 60, now + 60);
  // Written after its step let go of it: a user's file of that name.
  orvale_test::write_text(music / "Banda - Nova.part.mp3", "the user's");
  left_note(2, music / "Banda - Nova.part.mp3", now - 600, now - 300);
  // Not a temporary file's name: only its very numbers would do.
  orvale_test::write_text(music / "Banda - Outra.mp3", "the user's");
  left_note(3, music / "Banda - Outra.mp3", now - 60, now + 60);
  // Its drive is away: the folder is not there.
  left_note(4, music / "away" / "Banda - Longe.part.mp3", now - 60, now + 60);

  dl::remove_leftovers(records.path(), temp.path());
  EXPECT_EQ(names_in(music.path()),
            (std::set<std::string>{"Banda - Nova.part.mp3", "Banda - Outra.mp3"}));
  EXPECT_EQ(names_in(records.path()),
            std::set<std::string>{"part-" + std::to_string(::getpid()) + "-4"});
}

TEST(RemoveLeftovers, RemovesOnlyTheProgramsOwnTemporaryFoldersOfEndedRuns) {
  TempDir temp, records, elsewhere;
  const std::string ended = std::to_string(ended_pid());
  const std::string running = std::to_string(::getpid());
  const std::string gone[] = {
      "orvale-slskd-" + ended + "-1700000000000", "orvale-slskd-" + ended + "-1700000000000-2",
      "orvale-yt-" + ended + "-1700000000001", "orvale-yt-fallback-" + ended + "-1700000000002"};
  const std::string kept[] = {"orvale-yt-" + running + "-1700000000003",
                              "orvale-slskd-install-6f1c2a8e-0b7d-4b8e-9a3e-1c2d3e4f5a6b",
                              "orvale-yt-" + ended + "-17x",
                              "orvale-yt-fallback-" + ended,
                              "orvale-yt-" + ended + "-1700000000004-2",
                              "other-" + ended + "-1700000000005"};
  for (const auto& name : gone) orvale_test::write_text(temp / name / "audio.m4a", "partial");
  for (const auto& name : kept) orvale_test::write_text(temp / name / "audio.m4a", "partial");
  // A link named like one of ours is not ours, nor is what it points to.
  orvale_test::write_text(elsewhere / "keep.txt", "kept");
  const std::string link = "orvale-yt-" + ended + "-1700000000006";
  stdfs::create_directory_symlink(elsewhere.path(), temp / link);
  // A file of that name neither.
  const std::string file = "orvale-slskd-" + ended + "-1700000000007";
  orvale_test::write_text(temp / file, "not a folder");

  dl::remove_leftovers(records.path(), temp.path());
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert(link);
  expected.insert(file);
  EXPECT_EQ(names_in(temp.path()), expected);
  EXPECT_EQ(orvale_test::read_text(elsewhere / "keep.txt"), "kept");
}
