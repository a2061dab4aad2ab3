// Writing a crate of 10,000 tracks and reading it back, against writing the
// same bytes with one plain file write.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fs/file_io.h"
#include "serato/crate_file.h"

namespace fs = std::filesystem;
namespace crate_file = orvale_app_lib::serato::crate_file;

namespace {

// Both the fixture's crate and the byte count that each benchmark reports per iteration follow
// from this track count.
constexpr int kTracks = 10000;

// Paths as a DJ's library has them: mostly ASCII, some accented names, a few
// characters outside the Basic Multilingual Plane.
crate_file::SeratoCrate make_crate() {
  crate_file::SeratoCrate crate;
  crate.tracks.reserve(kTracks);
  for (int i = 0; i < kTracks; ++i) {
    std::string artist = "Artist " + std::to_string(i % 700);
    // Every tenth index swaps in the accented artist, numbered by i % 50: i = 20 gives that name
    // with 20, while i = 21 stays "Artist 21".
    if (i % 10 == 0) artist = "Caf\xC3\xA9 del Mar " + std::to_string(i % 50);
    std::string title = "Track title number " + std::to_string(i);
    // i = 0 gets both the accented artist and this suffix, since 0 divides by 10 and by 97; i =
    // 970 is the next index to get both.
    if (i % 97 == 0) title += " \xF0\x9F\x8E\xB5";
    crate.tracks.push_back("/Users/dj/Music/" + artist + "/Album " + std::to_string(i % 90) + "/" +
                           std::to_string(i % 20 + 1) + " " + title + ".mp3");
  }
  return crate;
}

struct Fixture {
  fs::path dir = fs::temp_directory_path() / "orvale-bench-crate-10000";
  crate_file::SeratoCrate crate = make_crate();
  std::string bytes;

  Fixture() {
    fs::create_directories(dir);
    const fs::path sample = dir / "sample.crate";
    // A failed write leaves bytes empty, so both benchmarks then report zero bytes processed
    // instead of stopping here.
    if (!crate.write_to_file(sample).ok()) return;
    bytes = orvale_app_lib::fs::read_file(sample).value();
  }
};

const Fixture& fixture() {
  // Built on the first call, before either benchmark's timed loop, so making 10,000 paths and the
  // sample file is never timed.
  static const Fixture f;
  return f;
}

void BM_CrateWriteAndReadBack(benchmark::State& state) {
  const Fixture& f = fixture();
  const fs::path path = f.dir / "roundtrip.crate";
  for (auto _ : state) {
    if (!f.crate.write_to_file(path).ok()) {
      state.SkipWithError("write failed");
      break;
    }
    // The read-back is judged only by its track count; the paths themselves are not compared with
    // the crate's.
    auto back = crate_file::SeratoCrate::read_from_file(path);
    if (!back.ok() || back->tracks.size() != f.crate.tracks.size()) {
      state.SkipWithError("read-back failed");
      break;
    }
    benchmark::DoNotOptimize(back->tracks.data());
  }
  // Both benchmarks count the sample file's size per iteration, so their throughputs are measured
  // against the same byte total.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

void BM_PlainWriteOfTheSameBytes(benchmark::State& state) {
  const Fixture& f = fixture();
  const fs::path path = f.dir / "plain.crate";
  for (auto _ : state) {
    // Writing the already-encoded bytes leaves out the encoding, so the gap to the round trip is
    // the crate code's own cost.
    if (!orvale_app_lib::fs::write_file(path, f.bytes).ok()) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}

BENCHMARK(BM_CrateWriteAndReadBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWriteOfTheSameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
