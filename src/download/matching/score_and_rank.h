#pragma once

#include <vector>

#include "download/matching/candidates.h"
#include "download/spotify/spotify_track.h"

namespace orvale_app_lib::download::matching {

// Scores every candidate against the track and orders them best first
// (score, then quality, then a free upload slot, then the shorter queue;
// ties keep their input order).
std::vector<ScoredCandidate> score_and_rank(const spotify::SpotifyTrack& track,
                                            std::vector<SearchCandidate> candidates);

}  // namespace orvale_app_lib::download::matching
