#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::download {

// What downloading a YouTube link would give.
struct YoutubeQualityInfo {
  std::string title;
  std::optional<std::string> artist;
  std::optional<std::string> source_codec;
  std::optional<std::uint32_t> source_bitrate_kbps;
  std::uint32_t planned_mp3_bitrate_kbps;
};

inline constexpr const char* kNotYoutubeLink =
    "O link informado não parece ser um link do YouTube.";

// Reads the link's metadata; writes nothing and remembers nothing.
Result<YoutubeQualityInfo> check_youtube_quality(const shell::AppHandle& app,
                                                 const std::string& url);

}  // namespace orvale_app_lib::download
