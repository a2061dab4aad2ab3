#include "download/artist_text.h"
#include "download/download_spotify_tracks.h"
#include "download/finishing/file_name.h"
#include "download/try_soulseek.h"
#include "download/try_youtube_fallback.h"

namespace orvale_app_lib::download {

namespace {

ResolvedTrackResult fetch_from_either_source(const shell::AppHandle& app, const BatchShared& batch,
                                             const spotify::SpotifyTrack& track,
                                             const std::string& artist) {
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
