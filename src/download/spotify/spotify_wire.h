#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/spotify/spotify_track.h"

namespace orvale_app_lib::download::spotify {

// The service's records of a link resolution. Its track holds the nine
// fields of SpotifyTrack under camelCase keys, so it is read into that record.
using SpotifyTrackApiResponse = SpotifyTrack;

struct SpotifyLoadResultApiResponse {
  SpotifyLinkKind kind = SpotifyLinkKind::track;
  std::vector<SpotifyTrackApiResponse> tracks;
};

// A successful answer: only "data" is read.
struct ApiEnvelope {
  SpotifyLoadResultApiResponse data;
};

// A refused answer.
struct ApiErrorBody {
  std::optional<std::string> error;
};

// Each reads a whole body as one JSON value; they throw on any mismatch
// (nlohmann's parse error or json_read::ReadError).
ApiEnvelope read_api_envelope(std::string_view body);
ApiErrorBody read_api_error_body(std::string_view body);

SpotifyLoadResult to_load_result(SpotifyLoadResultApiResponse data);

}  // namespace orvale_app_lib::download::spotify
