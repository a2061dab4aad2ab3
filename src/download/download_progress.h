#pragma once

#include <cstdint>
#include <functional>

namespace orvale_app_lib::download {

// The stage of a single-link download.
enum class DownloadPhase { resolving_info, downloading, converting, done };

const char* download_phase_name(DownloadPhase phase);

// One progress report of a single-link download: `current` of `total`
// (a percentage of 100 while downloading, 0 of 0 or 100 of 100 otherwise).
struct DownloadProgressPayload {
  DownloadPhase phase;
  std::uint32_t current;
  std::uint32_t total;
};

using DownloadProgressSink = std::function<void(const DownloadProgressPayload&)>;

}  // namespace orvale_app_lib::download
