#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/helper_process.h"

namespace orvale_app_lib::download::youtube {

// How long one download may take in all: `base` plus `times` the length its
// audio was announced to last, `unknown` when none was. Even a throttled
// YouTube stream arrives faster than it plays.
struct DownloadTime {
  std::chrono::milliseconds base{std::chrono::minutes(5)};
  unsigned times = 3;
  std::chrono::milliseconds unknown{std::chrono::hours(1)};
};

// Bounds on one yt-dlp run; crossing one ends yt-dlp and fails the step.
struct YtDlpLimits {
  // Longest time yt-dlp may go without printing anything. Its downloads
  // print progress several times a second, and its own network time-outs
  // and retries print warnings well within this.
  std::chrono::milliseconds silence{std::chrono::minutes(3)};
  // Longest time a download may go on printing without a percentage other
  // than its last one: a yt-dlp that keeps printing is never silent. Its
  // retries of a failing fragment take a few minutes at most.
  std::chrono::milliseconds stall{std::chrono::minutes(5)};
  DownloadTime download_time;
  // The metadata answer as a whole: one video's JSON is a few MB at most.
  std::size_t metadata_bytes = std::size_t{16} << 20;
  // One line of a download run; its lines are short progress reports.
  std::size_t line_bytes = std::size_t{1} << 20;
};

// The whole time a download of audio announced to last `length` may take,
// in whole minutes once it is a minute or more.
std::chrono::milliseconds download_time_limit(std::optional<std::chrono::milliseconds> length,
                                              const DownloadTime& time);

// The runner's bounds for a metadata run (its answer is one line) and for a
// download run (only lines are held) of audio announced to last `length`.
platform::HelperLimits metadata_run_limits(const YtDlpLimits& limits);
platform::HelperLimits download_run_limits(const YtDlpLimits& limits,
                                           std::optional<std::chrono::milliseconds> length);

// Why the runner ended yt-dlp, as the cause after a step's message.
std::string crossing_text(platform::HelperLimit crossed, const platform::HelperLimits& limits);
// The same when a download stopped advancing for `stall`.
std::string stall_text(std::chrono::milliseconds stall);

}  // namespace orvale_app_lib::download::youtube
