#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "download/finishing/finish.h"
#include "download/resolved_track_result.h"
#include "download/slskd/slskd_state.h"
#include "download/slskd/soulseek_timings.h"
#include "download/spotify/spotify_track.h"

namespace orvale_app_lib::download {

// The lowest score a best candidate may have to be downloaded.
inline constexpr double kAcceptScore = 0.55;

// The most files one track fetches from Soulseek, when those before were
// refused for what they held.
inline constexpr std::size_t kMaxFilesPerTrack = 3;

struct SoulseekAttempt {
  // The finished track; or, once a file was asked for and none became the
  // MP3, a row without a file saying why. Nothing when nothing was asked for.
  std::optional<ResolvedTrackResult> row;
  // Why Soulseek gave no track although it was asked, as a clause for the
  // row of the source tried next ("arquivo do Soulseek recusado: …", "o
  // Soulseek não respondeu à pesquisa"); nothing when it simply did not have
  // the track, or there was no daemon to ask.
  std::optional<std::string> why_not;
};

// Finds the track on Soulseek through the stored slskd session, downloads the
// best candidate, judges the file by its bytes (check_soulseek_file) and files
// it as a tagged MP3 in the destination folder. A failed transfer, a refused
// file or one that could not be finished makes way for the next candidate of
// another peer that scores well enough, up to kMaxFilesPerTrack requests. `finishing` carries the
// length margin and the flush; the expected length is the track's.
SoulseekAttempt try_soulseek(const std::filesystem::path& destination_folder,
                             const std::string& artist, const slskd::SlskdState& state,
                             const spotify::SpotifyTrack& track,
                             const slskd::SoulseekTimings& timings = {},
                             FinishingOptions finishing = {});

}  // namespace orvale_app_lib::download
