/*
 * Checks that a window-close run event stops work still in flight. It ends a finishing step and
 * leaves the music folder empty, and it kills a yt-dlp helper. It also removes only this process's
 * temporary folders and refuses new staging folders afterwards.
 */
#include "shell/run_event.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

#include "download/finishing/finish.h"
#include "download/finishing/temporary_file.h"
#include "download/slskd/staging_folder.h"
#include "download/try_youtube_fallback.h"
#include "platform/process_info.h"
#include "support/test_support.h"

namespace dl = orvale_app_lib::download;
using orvale_test::TempDir;

namespace {

// A minute of stereo noise, long enough to be caught while it is encoded.
void write_noise_wav(const std::filesystem::path& path) {
  // 60 × 44100 = 2,646,000 frames, which is enough audio that the encoding step is still running
  // when the close arrives.
  constexpr std::uint32_t kRate = 44100, kFrames = 60 * kRate;
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
  };
  // Each frame has two channels of 16-bit samples, so it takes 4 bytes: 2,646,000 × 4 = 10,584,000
  // data bytes.
  const std::uint32_t bytes = kFrames * 4;
  // A standard PCM WAV header in little-endian order. The RIFF size is 36 header bytes plus the
  // data, followed by format 1, 2 channels, the rate, byte rate = rate × 4, block align 4 and 16
  // bits per sample.
  std::string wav = "RIFF" + le(36 + bytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
                    le(kRate, 4) + le(kRate * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(bytes, 4);
  std::uint32_t seed = 7;
  // Writes two samples per frame. Each sample is the seed's upper bits, written as 2 bytes, so the
  // noise is the same on every run.
  for (std::uint32_t i = 0; i < kFrames * 2; ++i) {
    seed = seed * 1664525u + 1013904223u;
    wav += le(seed >> 20, 2);
  }
  orvale_test::write_text(path, wav);
}

}  // namespace

TEST(OnRunEvent, AWindowCloseEndsTheFinishingInFlightAndRemovesItsFile) {
  TempDir sources, music;
  write_noise_wav(sources / "a.wav");
  std::optional<orvale_app_lib::Result<std::filesystem::path>> result;
  std::atomic<bool> ended{false};
  std::thread step([&] {
    result = dl::finalize_downloaded_audio(sources / "a.wav", music.path(), "Banda", "Faixa");
    ended = true;
  });
  while (!ended && dl::FinishingControl::process().running() == 0) std::this_thread::yield();

  orvale_test::FakeAppHandle app;
  orvale_app_lib::on_run_event(app, orvale_app_lib::platform::RunEvent::window_close_requested);
  // The close went on only once the step had given up.
  EXPECT_EQ(dl::FinishingControl::process().running(), 0u);
  step.join();
  ASSERT_FALSE(result->ok());
  // The step reports the specific stop error, which tells it apart from a failure of the audio
  // tool.
  EXPECT_EQ(result->error().message, dl::kFinishingStopped);
  EXPECT_TRUE(std::filesystem::is_empty(music.path()));
}

// A batch's Soulseek and YouTube attempts in flight when the window closes:
// the yt-dlp writing into its folder ends first, then this run's folders go,
// and nothing of the kind starts after. Another instance's folder stays.
TEST(OnRunEvent, AWindowCloseEndsTheHelpersThenRemovesThisRunsTemporaryFolders) {
  namespace stdfs = std::filesystem;
  TempDir temp, exe, work, music;
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  // The name carries the parent's pid, not this process's, so it stands for a folder of another
  // instance that the close must leave alone.
  const stdfs::path other = temp / ("orvale-yt-fallback-" + std::to_string(::getppid()) + "-1");
  stdfs::create_directory(other);
  // Finds the track; downloading, it writes into its folder, making it again
  // as yt-dlp does, until it is ended.
  orvale_test::write_text(
      exe / "yt-dlp",
      "#!/bin/sh\n"
      "prev=\n"
      "for a; do\n"
      "  if [ \"$a\" = --skip-download ]; then echo '{\"title\": \"Faixa\"}'; "
      "exit 0; fi\n"
      "  if [ \"$prev\" = -o ]; then out=$a; fi\n"
      "  prev=$a\n"
      "done\n"
      "echo $$ > '" +
          (work / "pid.new").string() +
          "'\n"
          "mv '" +
          (work / "pid.new").string() + "' '" + (work / "pid").string() +
          "'\n"
          "while :; do mkdir -p \"$(dirname \"$out\")\"; echo x >> \"$out.part\"; "
          "sleep 0.05; done\n");
  // owner_all gives the owner execute permission, so the script can be run as a program.
  stdfs::permissions(exe / "yt-dlp", stdfs::perms::owner_all);
  orvale_test::FakeAppHandle app;
  // The application looks for the helper in this folder.
  app.executable_dir_ = exe.path();

  const auto staging = dl::slskd::create_staging_folder();
  ASSERT_TRUE(staging.ok()) << staging.error().message;
  dl::spotify::SpotifyTrack track;
  track.title = "Faixa";
  std::optional<dl::ResolvedTrackResult> result;
  std::thread attempt(
      [&] { result = dl::try_youtube_fallback(app, track, "Banda", music.path()); });
  // Waits at most 6000 × 10 ms = 60 seconds for the helper to report its pid.
  for (int i = 0; i < 6000 && !stdfs::exists(work / "pid"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(stdfs::exists(work / "pid"));
  const int helper = std::stoi(orvale_test::read_text(work / "pid"));

  orvale_app_lib::on_run_event(app, orvale_app_lib::platform::RunEvent::window_close_requested);
  // Checked straight after on_run_event returns, so the helper must have been ended within the
  // call itself, not later.
  const bool helper_ended = !orvale_app_lib::platform::running_process(helper).has_value();
  EXPECT_TRUE(helper_ended);
  EXPECT_TRUE(orvale_test::temp_leftovers("orvale-yt-fallback-").empty());
  EXPECT_TRUE(orvale_test::temp_leftovers("orvale-slskd-").empty());
  EXPECT_TRUE(stdfs::is_directory(other));
  // After the close no new staging folder may be made, and a refused attempt leaves no folder
  // behind.
  const auto later = dl::slskd::create_staging_folder();
  EXPECT_FALSE(later.ok());
  EXPECT_TRUE(orvale_test::temp_leftovers("orvale-slskd-").empty());

  // Only if the helper survived: a negative pid sends SIGKILL to the process group with that id,
  // so the attempt can end and join returns.
  if (!helper_ended) ::kill(-helper, SIGKILL);
  attempt.join();
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(stdfs::is_empty(music.path()));
  ::unsetenv("TMPDIR");
}
