// A sync killed at random moments leaves every crate file whole: old or new,
// never partial, with the old content kept in place or in the backup folder;
// neworder.pref and the two state files are likewise old or new.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "serato/crate_file.h"
#include "serato/crate_references.h"
#include "serato/utf16be.h"
#include "support/test_support.h"
#include "sync/engine.h"
#include "sync/reorganize.h"
#include "sync/victim_process.h"

namespace {

namespace fs = std::filesystem;
namespace engine = orvale_app_lib::sync::engine;
namespace crate_references = orvale_app_lib::serato::crate_references;
using orvale_app_lib::serato::crate_file::SeratoCrate;
using Clock = std::chrono::steady_clock;
using orvale_test::start_victim;
using orvale_test::Victim;
using orvale_test::wait_planned;
using orvale_test::wait_unmarked;
using orvale_test::wait_victim;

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

// The time from the victim's mark to its end, and whether it was killed.
struct Ran {
  std::chrono::duration<double> after_mark{};
  int signal = 0;
};

// Runs the victim, killed `kill_after` past its mark when that is given.
Ran run_victim(const fs::path& music, const fs::path& serato,
               const std::vector<std::pair<fs::path, fs::path>>& moves,
               std::optional<std::chrono::duration<double>> kill_after) {
  Victim victim = start_victim(music, serato, moves);
  if (victim.pid <= 0) return {};
  wait_planned(victim);
  const auto marked = Clock::now();
  if (kill_after) {
    std::this_thread::sleep_for(*kill_after);
    ::kill(victim.pid, SIGKILL);
  }
  const int signal = wait_victim(victim);
  return {Clock::now() - marked, signal};
}

// One uninterrupted sync of a copy of `start`: the time from its plan to its
// end, and what it left.
std::chrono::duration<double> complete_run(const fs::path& music, const fs::path& start,
                                           const fs::path& serato, Snapshot& after) {
  fs::remove_all(serato);
  fs::copy(start, serato, fs::copy_options::recursive);
  const Ran ran = run_victim(music, serato, {}, std::nullopt);
  EXPECT_EQ(ran.signal, 0);
  after = Snapshot::of(serato);
  return ran.after_mark;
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
    run_victim(music, serato, {}, applying * fraction);
    ++reached[expect_old_or_new(serato, before, after)];
  }
  std::printf("%d kills: %d before any change, %d part-way, %d after the end (writing %.0f ms)\n",
              s.rounds, reached[Reached::nothing], reached[Reached::part], reached[Reached::all],
              applying.count() * 1000);
}

// A crate edit killed at random moments, then synced again, keeps every
// reference: under the crate's name as its folder now is, with the track's
// path as its file now is.
struct EditSettings {
  int genres = 16;
  int sets_per_genre = 6;
  // Tracks of other genres added to every set: saving them takes a while, so
  // the kills often land among the moves.
  int references_per_set = 16;
  int rounds = 20;
  double spread = 1.1;
  unsigned seed = 4104;
};

std::string genre_name(int g) { return "Genre " + two_digits(g); }

std::string set_crate(const std::string& genre, int set) {
  return genre + "%%Set " + two_digits(set) + ".crate";
}

// Where a genre's folder is now: renamed or still under its first name.
std::string genre_now(const fs::path& music, int g) {
  const std::string renamed = genre_name(g) + " renamed";
  const bool moved = fs::exists(music / renamed);
  EXPECT_NE(moved, fs::exists(music / genre_name(g))) << "one of the two names, never both";
  return moved ? renamed : genre_name(g);
}

fs::path reference_track(const fs::path& music, const std::string& genre, int set, int r) {
  return music / genre / ("Set " + two_digits(set)) / ("track " + two_digits(r % 2) + ".mp3");
}

TEST(KilledCrateEdit, KeepsEveryReferenceUnderItsCratesNameNow) {
  const EditSettings s;
  orvale_test::TempDir dir;
  const fs::path start_music = dir / "start-music";
  const fs::path start = dir / "start";
  for (int g = 0; g < s.genres; ++g)
    for (int f = 0; f < s.sets_per_genre; ++f)
      for (int t = 0; t < 2; ++t)
        touch(start_music / genre_name(g) / ("Set " + two_digits(f)) /
              ("track " + two_digits(t) + ".mp3"));
  fs::create_directories(start);
  const engine::SyncOptions first{start_music.string(), start.string(), true};
  const auto plan = engine::plan_sync(first);
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  ASSERT_TRUE(engine::apply_sync(first, *plan, {}).ok());

  // Each set lists tracks of the genres after it; the paths are written for
  // the music folder of the round, where the edit runs.
  const fs::path music = dir / "Music";
  const auto references_in = [&](const fs::path& folder, auto genre_of) {
    crate_references::CrateReferences references;
    for (int g = 0; g < s.genres; ++g)
      for (int f = 0; f < s.sets_per_genre; ++f)
        for (int r = 0; r < s.references_per_set; ++r) {
          const int other = (g + 1 + r / 2) % s.genres;
          references.add(set_crate(genre_of(g), f),
                         reference_track(folder, genre_of(other), f, r).string());
        }
    return references;
  };
  ASSERT_TRUE(crate_references::save(start, references_in(music, genre_name)).ok());
  std::vector<std::pair<fs::path, fs::path>> moves;
  for (int g = 0; g < s.genres; ++g)
    moves.push_back({music / genre_name(g), music / (genre_name(g) + " renamed")});

  const auto fresh_round = [&] {
    fs::remove_all(music);
    fs::remove_all(dir / "round");
    fs::copy(start_music, music, fs::copy_options::recursive);
    fs::copy(start, dir / "round", fs::copy_options::recursive);
  };
  std::vector<std::chrono::duration<double>> lengths;
  for (int run = 0; run < 3; ++run) {
    fresh_round();
    const Ran ran = run_victim(music, dir / "round", moves, std::nullopt);
    ASSERT_EQ(ran.signal, 0);
    lengths.push_back(ran.after_mark);
  }
  std::sort(lengths.begin(), lengths.end());

  std::mt19937 random(s.seed);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  int among_moves = 0;
  for (int round = 0; round < s.rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fresh_round();
    const fs::path serato = dir / "round";
    const double fraction = (round + within(random)) / s.rounds * s.spread;
    run_victim(music, serato, moves, lengths[1] * fraction);

    int renamed = 0;
    std::vector<std::string> now(s.genres);
    for (int g = 0; g < s.genres; ++g) {
      now[g] = genre_now(music, g);
      renamed += now[g] != genre_name(g);
    }
    among_moves += renamed > 0 && renamed < s.genres;
    // The next sync, as the user would run it.
    const engine::SyncOptions next{music.string(), serato.string(), true};
    const auto replan = engine::plan_sync(next);
    ASSERT_TRUE(replan.ok()) << replan.error().message;
    ASSERT_TRUE(engine::apply_sync(next, *replan, {}).ok());

    const auto loaded = crate_references::load(serato);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const auto expected = references_in(music, [&](int g) { return now[g]; });
    for (int g = 0; g < s.genres; ++g) {
      for (int f = 0; f < s.sets_per_genre; ++f) {
        const std::string crate = set_crate(now[g], f);
        const auto list = loaded->references.find(crate);
        ASSERT_NE(list, loaded->references.end()) << crate << " lost its references";
        for (const auto& track : expected.references.at(crate)) {
          EXPECT_NE(std::find(list->second.begin(), list->second.end(), track), list->second.end())
              << crate << " lost " << track;
        }
      }
    }
  }
  std::printf("%d kills, %d among the moves (edit and sync %.0f ms)\n", s.rounds, among_moves,
              lengths[1].count() * 1000);
}

// A crate edit stopped just before each rename it makes, the folder moves
// and every state file's included, then synced again: each reference names
// its track once, at the path where the file is, and no crate lists a track
// that is not there.
struct Addition {
  // Crate and track as the page names them: as the whole batch leaves them.
  std::string crate;
  std::string track;
  // The contents of a file of the crate's folder and of the track.
  std::string crate_anchor;
  std::string track_content;
};

struct EditBatch {
  const char* name;
  std::vector<std::pair<std::string, std::string>> moves;
  std::vector<Addition> additions;
  // Where tracks are once the batch is made, by content.
  std::vector<std::pair<std::string, std::string>> made;
};

// Where the file of that content lies below the music folder now.
std::string where_is(const fs::path& music, const std::string& content) {
  std::string found;
  for (const auto& entry : fs::recursive_directory_iterator(music)) {
    if (!entry.is_regular_file() || orvale_test::read_text(entry.path()) != content) continue;
    EXPECT_TRUE(found.empty()) << content << " twice";
    found = entry.path().string();
  }
  EXPECT_FALSE(found.empty()) << content << " is gone";
  return found;
}

// The crate file name of the folder holding the file of that content now.
std::string crate_of(const fs::path& music, const std::string& content) {
  std::string name;
  for (const auto& part : fs::relative(where_is(music, content), music).parent_path()) {
    if (!name.empty()) name += "%%";
    name += part.string();
  }
  return name + ".crate";
}

// Each pair: the content of a file of the crate's folder, and the track's.
using Listed = std::vector<std::pair<std::string, std::string>>;

void expect_every_reference_once_where_its_file_is(const fs::path& music, const fs::path& serato,
                                                   const Listed& expected) {
  const auto loaded = crate_references::load(serato);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_FALSE(fs::exists(crate_references::pending_move_path(serato)));
  for (const auto& [crate, list] : loaded->references) {
    EXPECT_TRUE(fs::exists(serato / "Subcrates" / crate)) << "references of no crate: " << crate;
    std::set<std::string> listed;
    for (const auto& track : list) {
      EXPECT_TRUE(fs::exists(track)) << crate << " names a track that is not there: " << track;
      EXPECT_TRUE(listed.insert(track).second) << crate << " names " << track << " twice";
    }
  }
  for (const auto& [anchor, track] : expected) {
    const auto list = loaded->references.find(crate_of(music, anchor));
    ASSERT_NE(list, loaded->references.end()) << crate_of(music, anchor) << " lost its references";
    EXPECT_NE(std::find(list->second.begin(), list->second.end(), where_is(music, track)),
              list->second.end())
        << crate_of(music, anchor) << " lost " << where_is(music, track);
  }

  for (const auto& [name, bytes] : crate_files(serato / "Subcrates")) {
    const auto crate = SeratoCrate::read_from_file(serato / "Subcrates" / name);
    ASSERT_TRUE(crate.ok()) << name;
    std::set<std::string> listed;
    for (const auto& track : crate->tracks) {
      if (track.starts_with("elsewhere/")) continue;
      EXPECT_TRUE(fs::exists("/" + track)) << name << " lists a track that is not there: " << track;
      EXPECT_TRUE(listed.insert(track).second) << name << " lists " << track << " twice";
    }
  }
}

TEST(KilledCrateEdit, AtEveryRenameLeavesEachReferenceOnceWhereItsFileIs) {
  const EditBatch batches[] = {
      {"two folders renamed, two tracks added",
       {{"House/Deep", "House/Deep Cuts"}, {"Trance", "Trance Classics"}},
       {{"Techno.crate", "Trance Classics/tr.mp3", "t", "tr"},
        {"House%%Deep Cuts.crate", "Techno/t.mp3", "d", "t"}},
       {{"d", "House/Deep Cuts/d.mp3"}, {"tr", "Trance Classics/tr.mp3"}}},
      {"a swap through a temporary name",
       {{"House", "tmp"}, {"Techno", "House"}, {"tmp", "Techno"}},
       {{"House.crate", "Techno/Deep/d.mp3", "t", "d"}},
       {{"h", "Techno/h.mp3"}, {"d", "Techno/Deep/d.mp3"}, {"t", "House/t.mp3"}}},
  };
  for (const auto& batch : batches) {
    SCOPED_TRACE(batch.name);
    orvale_test::TempDir dir;
    const fs::path start_music = dir / "start-music";
    const fs::path start = dir / "start";
    // Each file holds its own name, so the checks find it wherever it went.
    const char* const tracks[] = {"House/h", "House/Deep/d", "Trance/tr", "Techno/t"};
    for (const char* track : tracks) {
      orvale_test::write_text(start_music / (std::string(track) + ".mp3"),
                              fs::path(track).filename().string());
    }
    fs::create_directories(start);
    const fs::path music = dir / "Music";
    fs::copy(start_music, music, fs::copy_options::recursive);
    const engine::SyncOptions first{music.string(), start.string(), true};
    const auto plan = engine::plan_sync(first);
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    ASSERT_TRUE(engine::apply_sync(first, *plan, {}).ok());
    crate_references::CrateReferences references;
    references.add("House%%Deep.crate", (music / "Trance/tr.mp3").string());
    references.add("Trance.crate", (music / "House/h.mp3").string());
    ASSERT_TRUE(crate_references::save(start, references).ok());

    std::vector<std::pair<fs::path, fs::path>> moves;
    for (const auto& [from, to] : batch.moves) moves.push_back({music / from, music / to});
    std::vector<std::string> additions;
    // Kept from before the edit, and added by it.
    const Listed kept{{"d", "tr"}, {"tr", "h"}};
    Listed all = kept;
    for (const auto& addition : batch.additions) {
      additions.insert(additions.end(),
                       {"--add", addition.crate, (music / addition.track).string()});
      all.push_back({addition.crate_anchor, addition.track_content});
    }

    const fs::path serato = dir / "round";
    const fs::path settled = dir / "settled";
    bool finished = false;
    for (int rename = 1; !finished; ++rename) {
      SCOPED_TRACE("killed before rename " + std::to_string(rename));
      ASSERT_LT(rename, 100) << "the victim never finishes";
      fs::remove_all(music);
      fs::remove_all(serato);
      fs::copy(start_music, music, fs::copy_options::recursive);
      fs::copy(start, serato, fs::copy_options::recursive);
      auto options = additions;
      options.insert(options.begin(), {"--die-before-rename", std::to_string(rename)});
      Victim victim = start_victim(music, serato, moves, options);
      ASSERT_GT(victim.pid, 0);
      const int signal = wait_unmarked(victim);
      ASSERT_TRUE(signal == 0 || signal == SIGKILL) << "ended by signal " << signal;
      finished = signal == 0;
      bool moved_any = false;
      for (const char* track : tracks)
        moved_any |= !fs::exists(music / (std::string(track) + ".mp3"));
      // A kill before anything was saved loses the additions along with the moves.
      const auto made = crate_references::load(serato);
      ASSERT_TRUE(made.ok()) << made.error().message;
      std::size_t paths = 0;
      for (const auto& [crate, list] : made->references) paths += list.size();
      const bool recorded = paths > kept.size();
      EXPECT_TRUE(recorded || !moved_any) << "a move made before the additions were saved";

      // The next edit settles what the kill left before it moves anything;
      // the next sync does so too.
      fs::remove_all(settled);
      fs::copy(serato, settled, fs::copy_options::recursive);
      ASSERT_TRUE(
          orvale_app_lib::sync::reorganize::apply_reorganization(music, settled.string(), {}).ok());
      EXPECT_FALSE(fs::exists(crate_references::pending_move_path(settled)));
      for (const fs::path& folder : {serato, settled}) {
        const engine::SyncOptions next{music.string(), folder.string(), true};
        const auto replan = engine::plan_sync(next);
        ASSERT_TRUE(replan.ok()) << replan.error().message;
        ASSERT_TRUE(engine::apply_sync(next, *replan, {}).ok());
        expect_every_reference_once_where_its_file_is(music, folder, recorded ? all : kept);
      }
      if (finished) {
        for (const auto& [content, place] : batch.made)
          EXPECT_EQ(where_is(music, content), (music / place).string());
        std::printf("%s: killed before each of %d renames\n", batch.name, rename - 1);
      }
    }
  }
}

}  // namespace
