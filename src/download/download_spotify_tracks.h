#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/resolved_track_result.h"
#include "download/slskd/connect_options.h"
#include "download/slskd/slskd_state.h"
#include "download/slskd/soulseek_timings.h"
#include "download/spotify/spotify_track.h"
#include "download/youtube/ytdlp_limits.h"
#include "error/result.h"
#include "fs/open_folder.h"
#include "shell/app_handle.h"
#include "shell/counting_permits.h"

namespace orvale_app_lib::download {

// What the page hears each time a track of a batch has finished.
struct SpotifyDownloadProgress {
  std::uint32_t completed = 0;  // tracks of this batch finished, this one included
  std::uint32_t total = 0;
  std::string current_title;
};

using SpotifyProgressSender = std::function<void(const SpotifyDownloadProgress&)>;

// The waits of the Soulseek road, the automatic connect and yt-dlp; tests
// shorten them.
struct BatchOptions {
  slskd::SoulseekTimings soulseek;
  slskd::ConnectOptions connect;
  youtube::YtDlpLimits ytdlp;
};

// Tracks of one batch worked on at once.
inline constexpr std::size_t kTracksAtOnce = 2;

// What the tasks of one batch share; made afresh for every batch. Owned by
// the tasks too, since a batch that fails stops waiting for the others.
struct BatchShared {
  std::shared_ptr<slskd::SlskdState> state;
  std::filesystem::path destination;
  // The destination folder opened once: every track is written through it.
  std::shared_ptr<const fs::OpenFolder> held_destination;
  shell::CountingPermits permits{kTracksAtOnce};
  std::atomic<std::uint32_t> completed{0};
  std::uint32_t total = 0;
  SpotifyProgressSender send_progress;
  slskd::SoulseekTimings timings;
  youtube::YtDlpLimits ytdlp;
  // A daemon that stops serving mid-batch is started again by the next track
  // to start; a start that fails is not tried again.
  slskd::ConnectOptions connect;
  bool daemon_expected = false;  // a daemon served when the batch began
  std::mutex restart_mu;
  bool restart_failed = false;
};

// One track of a batch, started with its permit already held: tries
// Soulseek, then YouTube, counts itself, reports, and only then hands the
// permit on. Never fails.
ResolvedTrackResult resolve_and_download_spotify_track(const shell::AppHandle& app,
                                                       BatchShared& batch,
                                                       const spotify::SpotifyTrack& track,
                                                       shell::PermitHold permit);

// Makes sure of an slskd session (its failure dropped), checks the
// destination folder and downloads every track, a few at a time, into it as
// tagged MP3s; a track's task starts only once a permit is free for it. Answers one row per track
// in the given order. `app` must outlive the tracks' tasks (the shell's handle lives as long as the
// process).
Result<std::vector<ResolvedTrackResult>> download_spotify_tracks(
    const shell::AppHandle& app, std::shared_ptr<slskd::SlskdState> state,
    std::vector<spotify::SpotifyTrack> tracks, const std::string& destination_folder,
    SpotifyProgressSender send_progress, const BatchOptions& options = {});

}  // namespace orvale_app_lib::download
