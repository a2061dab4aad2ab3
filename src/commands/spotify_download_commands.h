#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "download/download_spotify_tracks.h"
#include "download/spotify/spotify_track.h"

namespace orvale_app_lib::commands {

// The `request` of download_spotify_tracks, as an object or as a two-element
// array in key order.
struct SpotifyDownloadRequest {
  std::vector<download::spotify::SpotifyTrack> tracks;
  std::string destination_folder;
};

// The record of the event "spotify-download-progress".
using SpotifyDownloadProgressPayload = download::SpotifyDownloadProgress;

SpotifyDownloadRequest spotify_download_request_from_json(const nlohmann::json& value);
nlohmann::ordered_json spotify_download_progress_to_json(const SpotifyDownloadProgressPayload& p);
nlohmann::ordered_json resolved_track_results_to_json(
    const std::vector<download::ResolvedTrackResult>& results);

}  // namespace orvale_app_lib::commands
