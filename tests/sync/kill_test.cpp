// A sync killed at random moments leaves every crate file whole: old or new,
// never partial, with the old content kept in place or in the backup folder;
// neworder.pref and the two state files are likewise old or new.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "serato/crate_file.h"
#include "serato/crate_references.h"
#include "serato/utf16be.h"
#include "support/test_support.h"
#include "sync/engine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace engine = orvale_app_lib::sync::engine;
namespace crate_references = orvale_app_lib::serato::crate_references;
using orvale_app_lib::serato::crate_file::SeratoCrate;
using Clock = std::chrono::steady_clock;

// Library size and kill schedule.
struct KillSettings {
  int genres = 40;
  int subfolders_per_genre = 30;
  int tracks_per_folder = 4;
  // Tracks the user added to every fourth set: crates long enough to take
  // several writes each.
  int references_per_set = 100;
  int rounds = 24;
  // Kills spread over this multiple of an uninterrupted run's writing phase,
  // so a few land after the end as well.
  double spread = 1.1;
  unsigned seed = 4103;
};

// File name to bytes.
using Contents = std::map<std::string, std::string>;

std::string two_digits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

void touch(const fs::path& path) { orvale_test::write_text(path, ""); }

// The music folder of the first sync; `evolve` then changes it for the second.
void make_library(const fs::path& music, const KillSettings& s) {
  for (int g = 0; g < s.genres; ++g) {
    const fs::path genre = music / ("Genre " + two_digits(g));
    touch(genre / "intro.mp3");
    for (int f = 0; f < s.subfolders_per_genre; ++f) {
      const fs::path folder = genre / ("Set " + two_digits(f));
      for (int t = 0; t < s.tracks_per_folder; ++t)
        touch(folder / ("track " + two_digits(t) + ".mp3"));
    }
  }
}

// Gives the second sync every kind of change: updated, removed, new and adopted.
void evolve(const fs::path& music, const fs::path& serato, const KillSettings& s) {
  crate_references::CrateReferences references;
  for (int g = 0; g < s.genres; ++g) {
    const std::string genre = "Genre " + two_digits(g);
    for (int f = 0; f < s.subfolders_per_genre; ++f) {
      const std::string set = "Set " + two_digits(f);
      const fs::path folder = music / genre / set;
      if (f % 3 == 0) touch(folder / "added.mp3");
      if (f % 7 == 1) fs::remove_all(folder);
      if (f % 4 != 2) continue;
      for (int r = 0; r < s.references_per_set; ++r) {
        references.add(genre + "%%" + set + ".crate",
                       "/Archive/Collection/" + genre + "/Artist " + two_digits(r) +
                           "/A rather long title for an added track " + two_digits(f) + ".mp3");
      }
    }
    for (int n = 0; n < 3; ++n) touch(music / genre / ("New " + two_digits(n)) / "fresh.mp3");
    SeratoCrate foreign;
    foreign.tracks = {"elsewhere/foreign.mp3"};
    ASSERT_TRUE(foreign.write_to_file(serato / "Subcrates" / (genre + "%%New 00.crate")).ok());
  }
  ASSERT_TRUE(crate_references::save(serato, references).ok());
}

Contents crate_files(const fs::path& subcrates) {
  Contents out;
  for (const auto& entry : fs::directory_iterator(subcrates)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") || !name.ends_with(".crate")) continue;
    out[name] = orvale_test::read_text(entry.path());
  }
  return out;
}

// A sidebar order file listing the crates in reverse, so the sync re-sorts it.
std::string reversed_order_file(const Contents& crates) {
  std::string text = "[begin record]\n";
  for (auto it = crates.rbegin(); it != crates.rend(); ++it)
    text += "[crate]" + it->first.substr(0, it->first.size() - 6) + "\n";
  text += "[end record]\n";
  return orvale_app_lib::serato::io::string_to_utf16be_bytes(text);
}

// A running sync_victim and the read end of its standard output.
struct Victim {
  pid_t pid = -1;
  int output = -1;
};

Victim start_victim(const fs::path& music, const fs::path& serato) {
  std::string program = ORVALE_SYNC_VICTIM, music_arg = music.string(),
              serato_arg = serato.string();
  char* argv[] = {program.data(), music_arg.data(), serato_arg.data(), nullptr};
  int pipe_fds[2];
  EXPECT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  Victim victim;
  if (::posix_spawn(&victim.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
    ADD_FAILURE() << "cannot start " << program;
    victim.pid = -1;
  }
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  victim.output = pipe_fds[0];
  return victim;
}

// Blocks until the victim has planned and is about to write.
void wait_planned(Victim& victim) {
  char first = 0;
  ssize_t n;
  do n = ::read(victim.output, &first, 1);
  while (n < 0 && errno == EINTR);
  EXPECT_EQ(n, 1) << "the sync ended before it had planned";
  ::close(victim.output);
  victim.output = -1;
}

// 0 when the victim finished its sync, the signal number when it was killed.
int wait_victim(const Victim& victim) {
  int status = 0;
  EXPECT_EQ(::waitpid(victim.pid, &status, 0), victim.pid);
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the sync itself failed";
  return 0;
}

// Whether some backup folder of the run holds a copy of the crate with those bytes.
bool backed_up(const fs::path& serato, const std::string& name, const std::string& bytes) {
  const fs::path backups = serato / "Orvale/backups";
  if (!fs::exists(backups)) return false;
  for (const auto& session : fs::directory_iterator(backups)) {
    const fs::path copy = session.path() / "Subcrates" / name;
    if (fs::is_regular_file(copy) && orvale_test::read_text(copy) == bytes) return true;
  }
  return false;
}

// How far the killed run got, judged from the files it left.
enum class Reached { nothing, part, all };

// The files that a sync replaces whole, by path below the Serato folder.
const char* const kWholeFiles[] = {"neworder.pref", "Orvale/managed_crates.json",
                                   "Orvale/crate_references.json"};

struct Snapshot {
  Contents crates;
  Contents whole_files;

  static Snapshot of(const fs::path& serato) {
    Snapshot snapshot{crate_files(serato / "Subcrates"), {}};
    for (const char* path : kWholeFiles)
      snapshot.whole_files[path] = orvale_test::read_text(serato / path);
    return snapshot;
  }
  bool operator==(const Snapshot&) const = default;
};

Reached expect_old_or_new(const fs::path& serato, const Snapshot& before, const Snapshot& after) {
  const fs::path subcrates = serato / "Subcrates";
  std::size_t at_new = 0, at_old = 0;
  Contents found;
  for (const auto& entry : fs::directory_iterator(subcrates)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && name.ends_with(".orvale-tmp")) {
      // "." + target + "." + pid + "-" + serial + ".orvale-tmp"
      std::string target = name.substr(1, name.size() - 1 - 11);
      target = target.substr(0, target.rfind('.'));
      EXPECT_TRUE(after.crates.contains(target)) << "temporary file of no planned crate: " << name;
      continue;
    }
    const std::string bytes = orvale_test::read_text(entry.path());
    found[name] = bytes;
    const auto old_it = before.crates.find(name);
    const auto new_it = after.crates.find(name);
    const bool is_old = old_it != before.crates.end() && old_it->second == bytes;
    const bool is_new = new_it != after.crates.end() && new_it->second == bytes;
    EXPECT_TRUE(is_old || is_new) << name << " is neither its old nor its new content";
    EXPECT_TRUE(SeratoCrate::read_from_file(entry.path()).ok()) << name << " does not read";
    if (is_old != is_new) ++(is_new ? at_new : at_old);
  }

  for (const auto& [name, old_bytes] : before.crates) {
    const auto now = found.find(name);
    if (now != found.end() && now->second == old_bytes) continue;
    if (now == found.end()) {
      EXPECT_FALSE(after.crates.contains(name)) << name << " vanished but the sync keeps it";
    }
    EXPECT_TRUE(backed_up(serato, name, old_bytes))
        << "the old content of " << name << " is neither in place nor backed up";
  }

  std::size_t files_at_new = 0;
  for (const char* path : kWholeFiles) {
    const std::string bytes = orvale_test::read_text(serato / path);
    const bool is_old = bytes == before.whole_files.at(path);
    EXPECT_TRUE(is_old || bytes == after.whole_files.at(path))
        << path << " is neither its old nor its new content";
    files_at_new += !is_old;
  }

  if (at_new == 0 && files_at_new == 0) return Reached::nothing;
  if (at_old == 0 && files_at_new == std::size(kWholeFiles)) return Reached::all;
  return Reached::part;
}

// One uninterrupted sync of a copy of `start`: the time from its plan to its
// end, and what it left.
std::chrono::duration<double> complete_run(const fs::path& music, const fs::path& start,
                                           const fs::path& serato, Snapshot& after) {
  fs::remove_all(serato);
  fs::copy(start, serato, fs::copy_options::recursive);
  Victim victim = start_victim(music, serato);
  if (victim.pid <= 0) return {};
  wait_planned(victim);
  const auto planned = Clock::now();
  EXPECT_EQ(wait_victim(victim), 0);
  const std::chrono::duration<double> applying = Clock::now() - planned;
  after = Snapshot::of(serato);
  return applying;
}

TEST(KilledSync, LeavesEveryCrateAndStateFileOldOrNew) {
  const KillSettings s;
  orvale_test::TempDir dir;
  const fs::path music = dir / "Music";
  const fs::path start = dir / "start";
  make_library(music, s);
  const engine::SyncOptions first{music.string(), start.string(), true};
  fs::create_directories(start);
  const auto plan = engine::plan_sync(first);
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  ASSERT_TRUE(engine::apply_sync(first, *plan, {}).ok());
  ASSERT_NO_FATAL_FAILURE(evolve(music, start, s));
  SeratoCrate mine;
  mine.tracks = {"elsewhere/mine.mp3"};
  ASSERT_TRUE(mine.write_to_file(start / "Subcrates/Mine.crate").ok());

  orvale_test::write_text(start / "neworder.pref",
                          reversed_order_file(crate_files(start / "Subcrates")));
  const Snapshot before = Snapshot::of(start);

  // Uninterrupted runs give the new contents and the length of the writing
  // phase (the middle of three, as the machine may be busy).
  Snapshot after;
  std::vector<std::chrono::duration<double>> lengths;
  for (int run = 0; run < 3; ++run) {
    Snapshot again;
    lengths.push_back(complete_run(music, start, dir / "complete", again));
    if (run > 0) {
      ASSERT_TRUE(again == after);
    }
    after = std::move(again);
  }
  std::sort(lengths.begin(), lengths.end());
  const std::chrono::duration<double> applying = lengths[1];
  for (const char* path : kWholeFiles)
    ASSERT_NE(after.whole_files.at(path), before.whole_files.at(path)) << path;
  std::size_t changed = 0;
  for (const auto& [name, bytes] : after.crates)
    changed += !before.crates.contains(name) || before.crates.at(name) != bytes;
  ASSERT_GT(changed, 100u);

  std::mt19937 random(s.seed);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  std::map<Reached, int> reached;
  for (int round = 0; round < s.rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path serato = dir / "round";
    fs::remove_all(serato);
    fs::copy(start, serato, fs::copy_options::recursive);
    // One kill in each equal slice of the writing phase, at a random place in the slice.
    const double fraction = (round + within(random)) / s.rounds * s.spread;
    Victim victim = start_victim(music, serato);
    ASSERT_GT(victim.pid, 0);
    wait_planned(victim);
    std::this_thread::sleep_for(applying * fraction);
    ::kill(victim.pid, SIGKILL);
    wait_victim(victim);
    ++reached[expect_old_or_new(serato, before, after)];
  }
  std::printf("%d kills: %d before any change, %d part-way, %d after the end (writing %.0f ms)\n",
              s.rounds, reached[Reached::nothing], reached[Reached::part], reached[Reached::all],
              applying.count() * 1000);
}

}  // namespace
