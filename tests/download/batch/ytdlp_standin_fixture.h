#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orvale_test {

// The yt-dlp stand-in beside the handle's "executable", playing a scenario
// folder of its own. A search it was not taught finds nothing, as on YouTube:
// no line on standard output and exit status 0.
class YtDlpStandin {
 public:
  explicit YtDlpStandin(FakeAppHandle& app);

  // How a taught search's download run goes.
  // `endless`: the same progress line for ever, never advancing.
  enum class Audio { aac, not_audio, fails, endless };
  // The first result of `search`: a video with this metadata JSON, whose
  // audio (when it is AAC) plays for `seconds`.
  void teach(const std::string& search, const std::string& metadata, Audio audio = Audio::aac,
             double seconds = 1.0);

  // The arguments of every run so far, in the order the runs began.
  std::vector<std::vector<std::string>> calls() const;

 private:
  TempDir exe_;
  TempDir scenario_;
};

}  // namespace orvale_test
