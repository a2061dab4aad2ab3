// Planning and syncing a library of 100,000 empty tracks in 5,000 folders,
// some nested five deep, beside `find -type f` over the same tree; and a
// first sync and a sync with nothing to change over the same library four
// and eight times as large, each beside `find` over its own tree, so that
// the two can be compared at every size.
//
// A sync with nothing to change must list the music folder and read every
// file of the Serato folder: that is its floor, timed as `find` of the one
// plus `cat` of the other, and each no-op is reported as a ratio to the floor
// measured beside it in the same benchmark, both in this process's loop and
// as the one sync of a fresh process (bench_sync_once), as a user who opens
// the program and syncs runs it. A first sync onto an exFAT drive is set
// beside writing the same crates and fsyncing each. Run it pinned to one
// core: `taskset -c 2 build/bench_sync_library`.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "commands/sync_commands.h"
#include "commands/sync_json.h"
#include "serato/crate_file.h"
#include "support/fuse_drive.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
namespace app = orvale_app_lib;

namespace {

constexpr int kArtistsPerGenre = 9;
constexpr int kAlbumsPerArtist = 4;
// Every eighteenth album holds "CD1/Extras": folders four and five deep.
constexpr int kDeepEvery = 18;
constexpr int kTracksPerFolder = 20;
// One genre holds 50 folders: itself, its artists, their albums and the deep ones.
constexpr int kFoldersPerGenre = 50;
constexpr std::size_t kFolders = 5000;
constexpr std::size_t kTracks = kFolders * kTracksPerFolder;

std::string numbered(const char* word, int n) {
  return std::string(word) + " " + std::to_string(n);
}

void fill_folder(const fs::path& folder) {
  fs::create_directories(folder);
  for (int t = 0; t < kTracksPerFolder; ++t) {
    const char* extension = t % 10 == 9 ? ".wav" : t % 10 == 8 ? ".m4a" : ".mp3";
    std::ofstream(folder /
                  (std::to_string(t + 1) + " - Track title " + std::to_string(t) + extension));
  }
}

struct Library {
  std::size_t folders;
  fs::path root;
  fs::path music;

  explicit Library(std::size_t folder_count)
      : folders(folder_count),
        root(fs::temp_directory_path() /
             ("orvale-bench-sync-" + std::to_string(folder_count * kTracksPerFolder))),
        music(root / "Music") {
    if (fs::exists(root / "complete")) return;
    fs::remove_all(root);
    const int genres = static_cast<int>(folders) / kFoldersPerGenre;
    int album_count = 0;
    for (int g = 0; g < genres; ++g) {
      const fs::path genre = music / numbered("Genre", g);
      fill_folder(genre);
      for (int a = 0; a < kArtistsPerGenre; ++a) {
        const fs::path artist = genre / numbered("Artist", a);
        fill_folder(artist);
        for (int b = 0; b < kAlbumsPerArtist; ++b) {
          const fs::path album = artist / numbered("Album", b);
          fill_folder(album);
          if (album_count++ % kDeepEvery != 0) continue;
          fill_folder(album / "CD1");
          fill_folder(album / "CD1" / "Extras");
        }
      }
    }
    std::ofstream(root / "complete").put('\n');
  }

  std::size_t tracks() const { return folders * kTracksPerFolder; }

  // A Serato folder of its own for each benchmark; `fresh` empties it first.
  app::commands::SyncRequest request(const std::string& name, bool fresh) const {
    const fs::path serato = root / name;
    if (fresh) fs::remove_all(serato);
    fs::create_directories(serato);
    return {music.string(), serato.string(), true};
  }
};

// The library of that many folders, made once and kept in the temporary folder.
const Library& library(std::size_t folders = kFolders) {
  static std::map<std::size_t, std::unique_ptr<Library>> made;
  auto& lib = made[folders];
  if (!lib) lib = std::make_unique<Library>(folders);
  return *lib;
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

extern "C" char** environ;

// The seconds a program takes as a whole process, its output discarded;
// negative when it did not end well.
double process_seconds(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const double took = seconds_since(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The floor of a sync with nothing to change: the music folder listed and
// every file of the Serato folder read.
std::vector<std::string> floor_command(const fs::path& music, const fs::path& serato) {
  return {"/bin/sh", "-c",
          "find " + quoted(music) + " -type f >/dev/null && find " + quoted(serato) +
              " -type f -exec cat {} + >/dev/null"};
}

fs::path beside_this_program(const std::string& name) {
  return fs::read_symlink("/proc/self/exe").parent_path() / name;
}

// The seconds bench_sync_once says its run_sync took; negative when it failed.
double once_seconds(const fs::path& music, const std::string& serato) {
  const std::string command = quoted(beside_this_program("bench_sync_once")) + " " + quoted(music) +
                              " " + quoted(fs::path(serato));
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return -1;
  double seconds = -1;
  if (std::fscanf(out, "%lf", &seconds) != 1) seconds = -1;
  return ::pclose(out) == 0 ? seconds : -1;
}

void count_items(benchmark::State& state, std::size_t tracks = kTracks) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tracks));
  // The process's peak so far: run one benchmark per process for its own.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Over the library of state.range(0) folders.
void BM_FindTypeF(benchmark::State& state) {
  const Library& lib = library(static_cast<std::size_t>(state.range(0)));
  const std::string command = "find '" + lib.music.string() + "' -type f";
  for (auto _ : state) {
    FILE* out = ::popen(command.c_str(), "r");
    std::size_t lines = 0;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
      for (std::size_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
    ::pclose(out);
    if (lines != lib.tracks()) {
      state.SkipWithError("find did not list every file");
      break;
    }
  }
  count_items(state, lib.tracks());
}

// The command, into an empty Serato folder (arg 0) or one already synced
// (arg 1); with the second arg 1 the plan is also written as the JSON text
// that the dispatcher answers.
void BM_PreviewSync(benchmark::State& state) {
  const bool synced = state.range(0) == 1;
  const bool answer_json = state.range(1) == 1;
  const auto request = library().request(synced ? "serato-preview-synced" : "serato-preview",
                                         /*fresh=*/false);
  if (synced) {
    orvale_test::FakeAppHandle app;
    if (!app::commands::run_sync(app, request).ok()) state.SkipWithError("first sync failed");
  }
  for (auto _ : state) {
    auto plan = app::commands::preview_sync(request);
    if (!plan.ok() || plan->total_tracks_scanned != kTracks ||
        plan->total_directories_scanned != kFolders) {
      state.SkipWithError("the plan did not see every track");
      break;
    }
    if (answer_json) {
      auto answer = app::commands::sync_plan_json_text(*plan);
      benchmark::DoNotOptimize(answer.data());
    }
    benchmark::DoNotOptimize(plan->changes.data());
  }
  count_items(state);
}

// A first sync into an empty Serato folder over the library of state.range(0)
// folders: every crate written, and on the drive before the answer.
void BM_RunSyncFirst(benchmark::State& state) {
  const Library& lib = library(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    const auto request = lib.request("serato-first", /*fresh=*/true);
    orvale_test::FakeAppHandle app;
    state.ResumeTiming();
    auto summary = app::commands::run_sync(app, request);
    if (!summary.ok() || summary->created != lib.folders) {
      state.SkipWithError("the first sync did not create every crate");
      break;
    }
  }
  count_items(state, lib.tracks());
}

// The Serato folder of the library, synced once: the no-op benchmarks' own.
app::commands::SyncRequest synced_request(const Library& lib) {
  static std::map<std::size_t, bool> synced;
  const auto request = lib.request("serato-noop", /*fresh=*/!synced[lib.folders]);
  if (!synced[lib.folders]) {
    orvale_test::FakeAppHandle app;
    synced[lib.folders] = app::commands::run_sync(app, request).ok();
  }
  return request;
}

void report_ratio(benchmark::State& state, double run_seconds, double floor_seconds) {
  state.counters["floor_ms"] =
      1000.0 * floor_seconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["to_floor"] = floor_seconds > 0 ? run_seconds / floor_seconds : 0.0;
}

// The floor alone over the library of state.range(0) folders.
void BM_NoOpFloor(benchmark::State& state) {
  const Library& lib = library(static_cast<std::size_t>(state.range(0)));
  const auto request = synced_request(lib);
  const auto command = floor_command(lib.music, request.serato_library_path);
  for (auto _ : state) {
    const double took = process_seconds(command);
    if (took < 0) {
      state.SkipWithError("the floor's find or cat failed");
      break;
    }
    state.SetIterationTime(took);
  }
  count_items(state, lib.tracks());
}

// Each round times `floor`, outside the figure, then `run` (each its seconds,
// negative when it failed), and reports the ratio of the two.
template <typename Floor, typename Run>
void beside(benchmark::State& state, const Library& lib, Floor floor, Run run) {
  double runs = 0, floors = 0;
  for (auto _ : state) {
    const double floor_took = floor();
    const double took = run();
    if (floor_took < 0 || took < 0) {
      state.SkipWithError("the floor or the run failed");
      break;
    }
    state.SetIterationTime(took);
    runs += took;
    floors += floor_took;
  }
  report_ratio(state, runs, floors);
  count_items(state, lib.tracks());
}

// The no-op's floor over the library as one round of beside() times it.
auto noop_floor(const Library& lib, const app::commands::SyncRequest& request) {
  return [command = floor_command(lib.music, request.serato_library_path)] {
    return process_seconds(command);
  };
}

// A second sync with nothing to change over the library of state.range(0)
// folders, in this process's loop with a warm heap: every crate read and
// found unchanged, both state files read once and written not at all.
void BM_RunSyncNoOp(benchmark::State& state) {
  const Library& lib = library(static_cast<std::size_t>(state.range(0)));
  const auto request = synced_request(lib);
  beside(state, lib, noop_floor(lib, request), [&] {
    const Clock::time_point start = Clock::now();
    orvale_test::FakeAppHandle app;
    auto summary = app::commands::run_sync(app, request);
    const double took = seconds_since(start);
    return summary.ok() && summary->unchanged == lib.folders ? took : -1.0;
  });
}

// The same no-op as the one sync of a fresh process: the command's own time
// in that process, its heap cold.
void BM_RunSyncNoOpFreshProcess(benchmark::State& state) {
  const Library& lib = library(static_cast<std::size_t>(state.range(0)));
  const auto request = synced_request(lib);
  beside(state, lib, noop_floor(lib, request),
         [&] { return once_seconds(lib.music, request.serato_library_path); });
}

// The bytes of every crate a first sync of the library writes, by file name.
std::vector<std::pair<std::string, std::string>> planned_crate_bytes(const Library& lib) {
  const auto plan = app::commands::preview_sync(lib.request("serato-planned", /*fresh=*/true));
  std::vector<std::pair<std::string, std::string>> crates;
  if (!plan) return crates;
  for (const auto& change : plan->changes) {
    std::string bytes;
    app::serato::crate_file::encode_default_crate(change.tracks_after, bytes);
    crates.emplace_back(change.file_name, std::move(bytes));
  }
  return crates;
}

// Writes each crate into the folder and fsyncs it; false at any failure.
bool write_and_fsync_each(const fs::path& folder,
                          const std::vector<std::pair<std::string, std::string>>& crates) {
  fs::create_directories(folder);
  for (const auto& [name, bytes] : crates) {
    const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                    ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok) return false;
  }
  return true;
}

// A first sync of the library of 5,000 folders into a Serato folder on an
// exFAT drive (exfat-fuse over a loop image), beside writing the same crate
// bytes there and fsyncing each.
void BM_RunSyncFirstOnExfat(benchmark::State& state) {
  using orvale_test::DriveFormat;
  if (auto why = orvale_test::FuseDrive::unavailable(DriveFormat::exfat)) {
    state.SkipWithError(("no exFAT drive: " + *why).c_str());
    return;
  }
  const Library& lib = library();
  const auto crates = planned_crate_bytes(lib);
  orvale_test::FuseDrive drive(DriveFormat::exfat, "", std::size_t{2} << 30);
  // Each round writes into folders of its own: the plain files, then the sync.
  int round = 0;
  const auto plain = [&] {
    const Clock::time_point start = Clock::now();
    const bool ok = write_and_fsync_each(drive / ("plain-" + std::to_string(round)), crates);
    return ok ? seconds_since(start) : -1.0;
  };
  const auto sync = [&] {
    const fs::path serato = drive / ("serato-" + std::to_string(round++));
    fs::create_directories(serato);
    const Clock::time_point start = Clock::now();
    orvale_test::FakeAppHandle app;
    auto summary = app::commands::run_sync(app, {lib.music.string(), serato.string(), true});
    const double took = seconds_since(start);
    return summary.ok() && summary->created == lib.folders ? took : -1.0;
  };
  beside(state, lib, plain, sync);
}

BENCHMARK(BM_FindTypeF)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(40000)
    ->ArgName("folders")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewSync)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"synced", "json"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunSyncFirst)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(40000)
    ->ArgName("folders")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoOpFloor)
    ->Arg(5000)
    ->Arg(20000)
    ->ArgName("folders")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunSyncNoOp)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(40000)
    ->ArgName("folders")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunSyncNoOpFreshProcess)
    ->Arg(5000)
    ->Arg(20000)
    ->ArgName("folders")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunSyncFirstOnExfat)
    ->ArgName("folders")
    ->Arg(5000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
