#include "download/artist_text.h"
#include "download/download_spotify_tracks.h"
#include "download/try_soulseek.h"
#include "download/try_youtube_fallback.h"

namespace orvale_app_lib::download {

namespace {

ResolvedTrackResult fetch_from_either_source(const shell::AppHandle& app, const BatchShared& batch,
                                             const spotify::SpotifyTrack& track,
                                             const std::string& artist) {
  auto soulseek = try_soulseek(batch.destination, artist, *batch.state, track, batch.timings);
  if (soulseek.row && soulseek.row->file_path) return std::move(*soulseek.row);
  // YouTube's word comes last, so it is the row's when it found anything.
  if (auto youtube = try_youtube_fallback(app, track, artist, batch.destination, batch.ytdlp,
                                          soulseek.why_not))
    return std::move(*youtube);
  if (soulseek.row) return std::move(*soulseek.row);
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

  progress.completed = batch.completed.fetch_add(1) + 1;
  progress.total = batch.total;
  batch.send_progress(progress);
  return result;
}

}  // namespace orvale_app_lib::download
