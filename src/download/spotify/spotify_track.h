#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvale_app_lib::download::spotify {

// One track as the web service described it; values are kept as sent.
struct SpotifyTrack {
  std::string id;
  std::string title;
  std::vector<std::string> artists;
  std::string album;
  std::uint64_t duration_ms = 0;
  std::optional<std::uint32_t> track_number;
  std::optional<std::int32_t> year;
  std::optional<std::string> isrc;
  std::optional<std::string> cover_url;
};

}  // namespace orvale_app_lib::download::spotify
