#include "download/batch/ytdlp_standin_fixture.h"

#include <unistd.h>

#include <cstdlib>

#include "download/media_fixture.h"

namespace orvale_test {

namespace fs = std::filesystem;

YtDlpStandin::YtDlpStandin(FakeAppHandle& app) {
  fs::create_symlink(ORVALE_YTDLP_STANDIN, exe_.path() / "yt-dlp");
  app.executable_dir_ = exe_.path();
  ::setenv("ORVALE_YTDLP_SCENARIO", scenario_.path().c_str(), 1);
}

void YtDlpStandin::teach(const std::string& search, const std::string& metadata, Audio audio,
                         double seconds) {
  // The search text is used verbatim as a folder name, colon and spaces included.
  const fs::path own = scenario_ / "by-query" / search;
  write_text(own / "metadata.stdout", metadata + "\n");
  switch (audio) {
    case Audio::aac:
      write_tone(own / "download.audio", {"ipod", "aac", 2, 44100, seconds});
      break;
    case Audio::not_audio:
      write_text(own / "download.audio", "not audio at all");
      break;
    case Audio::fails:
      // Together these make the download run fail with exit status 1 and this message.
      write_text(own / "download.stderr", "ERROR: unable to download video data: HTTP Error 403\n");
      write_text(own / "download.code", "1");
      break;
    case Audio::endless:
      write_text(own / "download.stdout", "[download]  37.5% of 3.05MiB at 12.0KiB/s ETA 02:50\n");
      write_text(own / "download.endless", "");
      break;
  }
}

std::vector<std::vector<std::string>> YtDlpStandin::calls() const {
  std::vector<std::vector<std::string>> out;
  // Counting starts at call-1 and stops at the first missing number. Each file holds one run's
  // arguments, NUL-separated.
  for (int n = 1; fs::exists(scenario_ / ("call-" + std::to_string(n))); ++n) {
    out.push_back(nul_terminated(read_text(scenario_ / ("call-" + std::to_string(n)))));
  }
  return out;
}

}  // namespace orvale_test
