#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "download/finishing/finish.h"
#include "download/resolved_track_result.h"
#include "download/spotify/spotify_track.h"
#include "download/youtube/ytdlp_limits.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::download {

// The search expression for a track's first YouTube result.
std::string youtube_search_expression(const std::string& artist, const std::string& title);

// Fetches the track's first YouTube result with the companion yt-dlp and
// files it as an MP3 named and tagged from the track (never from the video),
// at the bit rate the source deserves. Nothing when no audio of it arrives;
// a row without a file, saying why, when the audio that arrived could not be
// made into the MP3. The attempt's temporary folder is gone either way.
// `soulseek_why_not` says why a file Soulseek did send is not the track; every
// row then says so, whatever YouTube answered, instead of "não encontrada no
// Soulseek".
std::optional<ResolvedTrackResult> try_youtube_fallback(
    const shell::AppHandle& app, const spotify::SpotifyTrack& track, const std::string& artist,
    const std::filesystem::path& destination_folder, const youtube::YtDlpLimits& limits = {},
    const std::optional<std::string>& soulseek_why_not = std::nullopt,
    FinishingOptions finishing = {});

}  // namespace orvale_app_lib::download
