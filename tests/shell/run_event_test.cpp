#include "shell/run_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

#include "download/finishing/finish.h"
#include "download/finishing/temporary_file.h"
#include "support/test_support.h"

namespace dl = orvale_app_lib::download;
using orvale_test::TempDir;

namespace {

// A minute of stereo noise, long enough to be caught while it is encoded.
void write_noise_wav(const std::filesystem::path& path) {
  constexpr std::uint32_t kRate = 44100, kFrames = 60 * kRate;
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
  };
  const std::uint32_t bytes = kFrames * 4;
  std::string wav = "RIFF" + le(36 + bytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
                    le(kRate, 4) + le(kRate * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(bytes, 4);
  std::uint32_t seed = 7;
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
  EXPECT_EQ(result->error().message, dl::kFinishingStopped);
  EXPECT_TRUE(std::filesystem::is_empty(music.path()));
}
