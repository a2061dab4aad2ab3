// Planning and syncing a library of 100,000 empty tracks in 5,000 folders,
// some nested five deep, beside `find -type f` over the same tree; and a
// first sync and a sync with nothing to change over the same library four
// and eight times as large, each beside `find` over its own tree, so that
// the two can be compared at every size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "commands/sync_commands.h"
#include "commands/sync_json.h"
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

// A second sync with nothing to change over the library of state.range(0)
// folders: every crate read and found unchanged, both state files read once
// and written not at all.
void BM_RunSyncNoOp(benchmark::State& state) {
  const Library& lib = library(static_cast<std::size_t>(state.range(0)));
  const auto request = lib.request("serato-noop", /*fresh=*/true);
  {
    orvale_test::FakeAppHandle app;
    if (!app::commands::run_sync(app, request).ok()) state.SkipWithError("first sync failed");
  }
  for (auto _ : state) {
    orvale_test::FakeAppHandle app;
    auto summary = app::commands::run_sync(app, request);
    if (!summary.ok() || summary->unchanged != lib.folders) {
      state.SkipWithError("the second sync was not a no-op");
      break;
    }
  }
  count_items(state, lib.tracks());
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
BENCHMARK(BM_RunSyncNoOp)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(40000)
    ->ArgName("folders")
    ->Unit(benchmark::kMillisecond);

}  // namespace
