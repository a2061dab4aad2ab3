// Finishing a five-minute and a sixty-minute 44.1 kHz stereo FLAC as a
// tagged 320 kbps MP3, beside the lame program encoding the same PCM with
// -q0 -b320. Each runs as its own child process, so that its wall time and
// peak memory (ru_maxrss) are its own; the two alternate within one
// benchmark run. A child's ru_maxrss never reads below this launcher's own
// peak (about 25 MiB), so a small figure such as lame's is better read with
// /usr/bin/time -v. Finishing streams, so its peak should not grow with the
// length. Beside it, the check of a downloaded MP3 of that length against a
// plain decoding of it: the check decodes it once, so should cost about that.
//
//   bench_audio_finishing                          the comparisons
//   bench_audio_finishing --finish FLAC DIR        one finishing step, as timed
//   bench_audio_finishing --check MP3              one check of a downloaded MP3
//   bench_audio_finishing --decode FILE            one decoding, the samples dropped
//   bench_audio_finishing --prepare MINUTES        the sources of one length
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "download/audio/decode.h"
#include "download/finishing/finish.h"
#include "download/finishing/soulseek_check.h"
#include "download/media_fixture.h"

extern char** environ;

namespace fs = std::filesystem;
namespace dl = orvale_app_lib::download;

namespace {

fs::path root_for(long minutes) {
  return fs::temp_directory_path() / ("orvale-bench-finishing-" + std::to_string(minutes) + "min");
}

struct ChildRun {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system: steadier than wall time on a busy machine
  double peak_mib = 0;
  bool ok = false;
};

ChildRun run_child(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) == pid) {
      run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      run.peak_mib = double(usage.ru_maxrss) / 1024;
      const auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
      run.cpu_seconds = secs(usage.ru_utime) + secs(usage.ru_stime);
    }
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

std::string self() { return fs::read_symlink("/proc/self/exe").string(); }

std::string little_endian(std::uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

std::string wav_header(std::uint32_t rate, std::uint32_t channels, std::uint32_t bytes) {
  auto le = little_endian;
  return "RIFF" + le(36 + bytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(channels, 2) +
         le(rate, 4) + le(rate * channels * 2, 4) + le(channels * 2, 2) + le(16, 2) + "data" +
         le(bytes, 4);
}

// The source's PCM as a WAV, written as it decodes.
bool write_wav(const fs::path& source, const fs::path& wav) {
  std::ofstream out(wav, std::ios::binary);
  out << wav_header(0, 0, 0);
  std::uint64_t bytes = 0;
  std::uint32_t rate = 0, channels = 0;
  auto decoded = dl::audio::decode_pcm_blocks(source, [&](const dl::audio::PcmBlock& b) {
    rate = b.sample_rate;
    channels = b.channels;
    const auto size = static_cast<std::streamsize>(b.frames * b.channels * 2);
    out.write(reinterpret_cast<const char*>(b.samples), size);
    bytes += static_cast<std::uint64_t>(size);
    return orvale_app_lib::ok();
  });
  out.seekp(0);
  out << wav_header(rate, channels, static_cast<std::uint32_t>(bytes));
  return decoded.ok() && out.good();
}

// Run in a child so the parent's own peak memory stays small: a child's
// ru_maxrss starts from its parent's at the fork.
int prepare(long minutes) {
  const fs::path root = root_for(minutes);
  fs::create_directories(root);
  orvale_test::write_tone(root / "source.flac",
                          {"flac", "flac", 2, 44100, 60.0 * double(minutes), 0.2});
  if (!write_wav(root / "source.flac", root / "same-pcm.wav")) return 1;
  if (!run_child(
           {"lame", "-b320", (root / "same-pcm.wav").string(), (root / "source.mp3").string()})
           .ok)
    return 1;
  std::ofstream(root / "complete").put('\n');
  return 0;
}

int finish_one(const char* source, const char* folder) {
  auto done = dl::finalize_downloaded_audio(source, folder, "Banda", "Faixa");
  if (!done) std::fprintf(stderr, "%s\n", done.error().message.c_str());
  return done ? 0 : 1;
}

int check_one(const char* mp3) {
  auto checked = dl::check_soulseek_file(mp3, {}, {});
  if (!checked) std::fprintf(stderr, "%s\n", checked.error().message.c_str());
  return checked ? 0 : 1;
}

int decode_one(const char* file) {
  auto decoded = dl::audio::decode_pcm_blocks(
      std::filesystem::path(file), [](const dl::audio::PcmBlock&) { return orvale_app_lib::ok(); });
  if (!decoded) std::fprintf(stderr, "%s\n", decoded.error().message.c_str());
  return decoded ? 0 : 1;
}

bool prepared(long minutes, benchmark::State& state) {
  const fs::path root = root_for(minutes);
  if ((fs::exists(root / "complete") && fs::exists(root / "source.mp3")) ||
      run_child({self(), "--prepare", std::to_string(minutes)}).ok)
    return true;
  state.SkipWithError("could not make the sources");
  return false;
}

void BM_CheckMp3BesideDecode(benchmark::State& state) {
  const long minutes = static_cast<long>(state.range(0));
  if (!prepared(minutes, state)) return;
  const std::string mp3 = (root_for(minutes) / "source.mp3").string();
  ChildRun check_sum, decode_sum;
  for (auto _ : state) {
    const ChildRun check = run_child({self(), "--check", mp3});
    const ChildRun decode = run_child({self(), "--decode", mp3});
    if (!check.ok || !decode.ok) {
      state.SkipWithError(!check.ok ? "the check failed" : "the decoding failed");
      return;
    }
    state.SetIterationTime(check.seconds);
    check_sum.seconds += check.seconds;
    decode_sum.seconds += decode.seconds;
    check_sum.cpu_seconds += check.cpu_seconds;
    decode_sum.cpu_seconds += decode.cpu_seconds;
  }
  const double n = double(state.iterations());
  state.counters["check_s"] = check_sum.seconds / n;
  state.counters["decode_s"] = decode_sum.seconds / n;
  state.counters["ratio"] = check_sum.seconds / decode_sum.seconds;
  state.counters["cpu_ratio"] = check_sum.cpu_seconds / decode_sum.cpu_seconds;
}
BENCHMARK(BM_CheckMp3BesideDecode)
    ->ArgName("minutes")
    ->Arg(5)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kSecond);

void BM_FinishFlacBesideLame(benchmark::State& state) {
  const long minutes = static_cast<long>(state.range(0));
  const fs::path root = root_for(minutes);
  if (!prepared(minutes, state)) return;
  const fs::path out = root / "out";
  ChildRun finish_sum, lame_sum, finish_peak, lame_peak;
  for (auto _ : state) {
    fs::remove_all(out);
    fs::create_directories(out);
    const ChildRun finish = run_child({self(), "--finish", (root / "source.flac").string(), out});
    const ChildRun lame = run_child(
        {"lame", "-q0", "-b320", (root / "same-pcm.wav").string(), (out / "lame.mp3").string()});
    if (!finish.ok || !lame.ok) {
      state.SkipWithError(!finish.ok ? "finishing failed" : "lame failed (is it installed?)");
      return;
    }
    state.SetIterationTime(finish.seconds);
    finish_sum.seconds += finish.seconds;
    lame_sum.seconds += lame.seconds;
    finish_sum.cpu_seconds += finish.cpu_seconds;
    lame_sum.cpu_seconds += lame.cpu_seconds;
    finish_peak.peak_mib = std::max(finish_peak.peak_mib, finish.peak_mib);
    lame_peak.peak_mib = std::max(lame_peak.peak_mib, lame.peak_mib);
  }
  const double n = double(state.iterations());
  state.counters["finish_s"] = finish_sum.seconds / n;
  state.counters["lame_s"] = lame_sum.seconds / n;
  state.counters["ratio"] = finish_sum.seconds / lame_sum.seconds;
  state.counters["finish_cpu_s"] = finish_sum.cpu_seconds / n;
  state.counters["lame_cpu_s"] = lame_sum.cpu_seconds / n;
  state.counters["cpu_ratio"] = finish_sum.cpu_seconds / lame_sum.cpu_seconds;
  state.counters["finish_peak_MiB"] = finish_peak.peak_mib;
  state.counters["lame_peak_MiB"] = lame_peak.peak_mib;
}
BENCHMARK(BM_FinishFlacBesideLame)
    ->ArgName("minutes")
    ->Arg(5)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_FinishFlacBesideLame)
    ->ArgName("minutes")
    ->Arg(60)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--prepare") return prepare(std::atol(argv[2]));
  if (argc == 4 && std::string(argv[1]) == "--finish") return finish_one(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--check") return check_one(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--decode") return decode_one(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
