#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.h"

namespace orvale_app_lib::download::youtube {

// What is kept of yt-dlp's metadata for one video.
struct VideoMetadata {
  std::string title;                                  // never empty
  std::optional<std::string> artist;                  // performer, else channel
  std::optional<std::uint32_t> abr;                   // source audio bit rate, whole kbps
  std::optional<std::string> acodec;                  // as yt-dlp names it ("mp4a.40.2")
  std::optional<std::chrono::milliseconds> duration;  // as announced
};

// Reads the standard output of a metadata run: exactly one JSON value once
// trimmed (a playlist's one line per video is refused).
Result<VideoMetadata> read_metadata_output(std::string_view text);

}  // namespace orvale_app_lib::download::youtube
