#include "download/artist_text.h"
#include "download/download_spotify_tracks.h"
#include "download/finishing/file_name.h"
#include "download/try_soulseek.h"
#include "download/try_youtube_fallback.h"

namespace orvale_app_lib::download {

namespace {

// A daemon that died during an earlier track is started again before this
// one looks on Soulseek; the other track at work may be doing the same. A
// killed daemon stops answering a moment before it can be seen to end, so
// its silence decides.
void restart_daemon_if_it_stopped(const shell::AppHandle& app, BatchShared& batch) {
  if (!batch.daemon_expected || batch.state->session_serves()) return;
  std::lock_guard lock(batch.restart_mu);
  if (batch.restart_failed || batch.state->session_serves()) return;
  if (!batch.state->ensure_connected(app, batch.connect)) batch.restart_failed = true;
}

ResolvedTrackResult fetch_from_either_source(const shell::AppHandle& app, BatchShared& batch,
                                             const spotify::SpotifyTrack& track,
                                             const std::string& artist) {
  restart_daemon_if_it_stopped(app, batch);
  FinishingOptions finishing;
  finishing.destination = batch.held_destination;
  // A destination whose drive has gone takes no track: not one is fetched for it.
  if (batch.held_destination) {
    if (auto there = destination_still_on_its_drive(*batch.held_destination); !there)
      return unfinished_result(track.title, artist, TrackSource::not_found, there.error().message);
  }
  auto soulseek =
      try_soulseek(batch.destination, artist, *batch.state, track, batch.timings, finishing);
  if (soulseek.row && soulseek.row->file_path) return std::move(*soulseek.row);
  // YouTube's word comes last, so it is the row's when it found anything.
  if (auto youtube = try_youtube_fallback(app, track, artist, batch.destination, batch.ytdlp,
                                          soulseek.why_not, finishing))
    return std::move(*youtube);
  if (soulseek.row) return std::move(*soulseek.row);
  // "Não encontrada" only of a track that Soulseek was asked for and did
  // not have.
  if (soulseek.why_not) {
    return unfinished_result(track.title, artist, TrackSource::not_found,
                             "Não baixada: " + *soulseek.why_not + "; não encontrada no YouTube.");
  }
  return not_found_result(track.title, artist);
}

}  // namespace

ResolvedTrackResult resolve_and_download_spotify_track(const shell::AppHandle& app,
                                                       BatchShared& batch,
                                                       const spotify::SpotifyTrack& track,
                                                       shell::PermitHold permit) {
  // The permit goes however the task ends, so a track that throws does not
  // hold up the others.
  const shell::PermitHold held = std::move(permit);
  SpotifyDownloadProgress progress;
  progress.current_title = track.title;
  const std::string artist = artist_text(track);

  ResolvedTrackResult result = fetch_from_either_source(app, batch, track, artist);
  name_the_kept_file(result, build_file_name(artist, track.title));

  progress.completed = batch.completed.fetch_add(1) + 1;
  progress.total = batch.total;
  batch.send_progress(progress);
  return result;
}

}  // namespace orvale_app_lib::download
