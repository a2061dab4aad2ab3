// A duplicate scan of 5,000 tagged MP3 files against a plain TagLib loop that
// reads the same tags from the same files.
#include <benchmark/benchmark.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "commands/duplicates_commands.h"
#include "duplicates/audio_fixture.h"
#include "duplicates/duplicate_scan.h"

namespace fs = std::filesystem;
namespace app = orvale_app_lib;

namespace {

constexpr int kFiles = 5000;
// With 5,000 files this makes 50 folders, folder0 to folder49, each holding 100 tracks.
constexpr int kPerFolder = 100;

// The tree is kept in the temporary folder between runs, and "complete" is written only after the
// last file, so a tree left half-made is removed and built again.
struct Library {
  fs::path root;
  std::vector<std::string> files;

  Library() {
    root = fs::temp_directory_path() / "orvale-bench-duplicates-5000";
    if (fs::exists(root / "complete")) {
      collect();
      return;
    }
    fs::remove_all(root);
    for (int i = 0; i < kFiles; ++i) {
      const fs::path path = root / ("folder" + std::to_string(i / kPerFolder)) /
                            ("track" + std::to_string(i) + ".mp3");
      // Every key twice, with case and featuring noise in the copy.
      const int key = i / 2;
      const std::string artist = "Artist " + std::to_string(key % 300);
      const std::string title =
          (i % 2 ? "SONG " : "Song ") + std::to_string(key) + (i % 2 ? " (feat. Guest)" : "");
      orvale_test::write_mp3(path, artist, title, "Album " + std::to_string(key % 40), 1);
    }
    std::ofstream(root / "complete").put('\n');
    collect();
  }

  void collect() {
    // Runs for a cached tree as well as a new one, so files always lists what is on disk, in the
    // order the directory iterator yields.
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.path().extension() == ".mp3") files.push_back(entry.path().string());
  }
};

const Library& library() {
  // Built once on the first call, before either timed loop, so making or listing 5,000 files is
  // never timed.
  static const Library lib;
  return lib;
}

// The scan as the command runs it, each progress step made into the page's
// event record; only the delivery to a window is left out.
void BM_ScanDuplicates(benchmark::State& state) {
  const auto& lib = library();
  const app::duplicates::ScanProgress progress = [](app::duplicates::ScanPhase phase,
                                                    std::size_t current, std::size_t total,
                                                    std::optional<std::string> file_name) {
    const app::commands::DuplicatesProgressPayload payload{phase, current, total,
                                                           std::move(file_name)};
    auto event = app::commands::duplicates_progress_payload_to_json(payload);
    benchmark::DoNotOptimize(event);
  };
  for (auto _ : state) {
    auto result = app::duplicates::scan_for_duplicates(lib.root.string(), progress);
    // A scan that saw fewer or more files than are on disk stops the benchmark instead of being
    // timed as if it were complete.
    if (result.total_scanned != lib.files.size()) {
      state.SkipWithError("scan did not see every file");
      break;
    }
    benchmark::DoNotOptimize(result.groups.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lib.files.size()));
}

void BM_BareTagLibLoop(benchmark::State& state) {
  const auto& lib = library();
  for (auto _ : state) {
    std::size_t tagged = 0;
    for (const auto& path : lib.files) {
      // Passing true asks TagLib to read audio properties too, which the length read below needs.
      TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
      // Files without a tag are skipped but still counted in the items processed, since that
      // figure uses the full file count.
      if (ref.isNull() || !ref.tag()) continue;
      const std::string artist = ref.tag()->artist().to8Bit(true);
      const std::string title = ref.tag()->title().to8Bit(true);
      const std::string album = ref.tag()->album().to8Bit(true);
      const int seconds = ref.audioProperties() ? ref.audioProperties()->lengthInSeconds() : 0;
      benchmark::DoNotOptimize(artist.data());
      benchmark::DoNotOptimize(title.data());
      benchmark::DoNotOptimize(album.data());
      benchmark::DoNotOptimize(seconds);
      ++tagged;
    }
    benchmark::DoNotOptimize(tagged);
  }
  // Both benchmarks report the same 5,000 items per iteration, so their items-per-second figures
  // compare directly.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lib.files.size()));
}

BENCHMARK(BM_ScanDuplicates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTagLibLoop)->Unit(benchmark::kMillisecond);

}  // namespace
