#pragma once

#include <string>
#include <vector>

#include "download/spotify/spotify_track.h"

namespace orvale_app_lib::download::matching {

// Two or three Soulseek search texts for the track, most specific first,
// joined as stored (no trimming: a track without artists gives a leading blank).
std::vector<std::string> build_search_queries(const spotify::SpotifyTrack& track);

}  // namespace orvale_app_lib::download::matching
