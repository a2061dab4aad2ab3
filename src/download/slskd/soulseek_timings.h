#pragma once

#include <chrono>

namespace orvale_app_lib::download::slskd {

// The waits of a Soulseek search and download. Tests shorten them.
struct SoulseekTimings {
  // Between starting a search and reading its responses; progress is not polled.
  std::chrono::milliseconds search_wait{6'000};
  // From the daemon accepting a download until the attempt gives up.
  std::chrono::milliseconds transfer_deadline{90'000};
  // Between one transfer poll being evaluated and the next being sent, and
  // between two looks for the finished file.
  std::chrono::milliseconds poll_interval{1'000};
  // From the daemon reporting the download done until the file is given up
  // on: slskd reports it before it moves the file out of its incomplete folder.
  std::chrono::milliseconds file_wait{10'000};
  // slskd answers 429 to a search start or a download request past its
  // limiters (another client's, on a shared daemon): asked again after this
  // wait, up to busy_attempts requests in all.
  std::chrono::milliseconds busy_wait{500};
  int busy_attempts = 10;
};

}  // namespace orvale_app_lib::download::slskd
