#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/helper_process.h"

namespace orvale_app_lib::download::youtube {

// Bounds on one yt-dlp run; crossing one ends yt-dlp and fails the step.
struct YtDlpLimits {
  // Longest time yt-dlp may go without printing anything. Its downloads
  // print progress several times a second, and its own network time-outs
  // and retries print warnings well within this.
  std::chrono::milliseconds silence{std::chrono::minutes(3)};
  // The metadata answer as a whole: one video's JSON is a few MB at most.
  std::size_t metadata_bytes = std::size_t{16} << 20;
  // One line of a download run; its lines are short progress reports.
  std::size_t line_bytes = std::size_t{1} << 20;
};

// The runner's bounds for a metadata run (its answer is one line) and for a
// download run (only lines are held).
platform::HelperLimits metadata_run_limits(const YtDlpLimits& limits);
platform::HelperLimits download_run_limits(const YtDlpLimits& limits);

// Why the runner ended yt-dlp, as the cause after a step's message.
std::string crossing_text(platform::HelperLimit crossed, const platform::HelperLimits& limits);

}  // namespace orvale_app_lib::download::youtube
