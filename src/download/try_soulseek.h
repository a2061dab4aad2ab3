#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "download/finishing/length_limit.h"
#include "download/resolved_track_result.h"
#include "download/slskd/slskd_state.h"
#include "download/slskd/soulseek_timings.h"
#include "download/spotify/spotify_track.h"

namespace orvale_app_lib::download {

// The lowest score a best candidate may have to be downloaded.
inline constexpr double kAcceptScore = 0.55;

// Finds the track on Soulseek through the stored slskd session, downloads the
// best candidate and files it as a tagged MP3 in the destination folder.
// Nothing when no file of it arrives; a row without a file, saying why, when
// the file that arrived could not be made into the MP3 (a file that plays far
// longer than the track, by `margin`, is refused). Either way the caller tries
// another source.
std::optional<ResolvedTrackResult> try_soulseek(const std::filesystem::path& destination_folder,
                                                const std::string& artist,
                                                const slskd::SlskdState& state,
                                                const spotify::SpotifyTrack& track,
                                                const slskd::SoulseekTimings& timings = {},
                                                const LengthMargin& margin = {});

}  // namespace orvale_app_lib::download
