#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/strict_document.h"

namespace orvale_app_lib::download::spotify {

// One track as the service described it, kept as it came: no trimming, no
// checks, no uniqueness of `id`.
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

  bool operator==(const SpotifyTrack&) const = default;
};

enum class SpotifyLinkKind { track, album, playlist };

struct SpotifyLoadResult {
  SpotifyLinkKind kind = SpotifyLinkKind::track;
  std::vector<SpotifyTrack> tracks;  // in the service's order

  bool operator==(const SpotifyLoadResult&) const = default;
};

const char* link_kind_name(SpotifyLinkKind kind);
// Exactly "track", "album" or "playlist"; throws json_read::ReadError otherwise.
SpotifyLinkKind link_kind_from_json(const nlohmann::json& value, const std::string& key);

// The keys a track's nine fields go under; the service and the page differ.
struct TrackKeys {
  const char* id;
  const char* title;
  const char* artists;
  const char* album;
  const char* duration_ms;
  const char* track_number;
  const char* year;
  const char* isrc;
  const char* cover_url;
};
extern const TrackKeys kPageTrackKeys;
extern const TrackKeys kServiceTrackKeys;

// Reads one track object under `keys`; throws json_read::ReadError.
SpotifyTrack read_track(const nlohmann::json& value, const TrackKeys& keys,
                        const json_read::StrictDocument* doc = nullptr);

// Page form: all nine keys in field order, an absent optional as null.
nlohmann::ordered_json track_to_page(const SpotifyTrack& track);
nlohmann::ordered_json load_result_to_page(const SpotifyLoadResult& result);
// A track the page sends back; the service's camelCase keys are not read here.
SpotifyTrack track_from_page(const nlohmann::json& value);

}  // namespace orvale_app_lib::download::spotify
