#include "download/download_spotify_tracks.h"

#include "download/finishing/finishing_control.h"
#include "download/leftovers.h"
#include "shell/async_runtime.h"

namespace orvale_app_lib::download {

Result<std::vector<ResolvedTrackResult>> download_spotify_tracks(
    const shell::AppHandle& app, std::shared_ptr<slskd::SlskdState> state,
    std::vector<spotify::SpotifyTrack> tracks, const std::string& destination_folder,
    SpotifyProgressSender send_progress, const BatchOptions& options) {
  // Without a session every track simply goes to YouTube: a connect that
  // fails is not worth stopping the batch for.
  (void)state->ensure_connected(app, options.connect);
  const bool daemon_expected = state->has_session();

  // Held from here on, so that a drive lost mid-batch is told from the
  // empty folder its path then leads to.
  auto held = fs::OpenFolder::open(destination_folder);
  if (!held) return AppError("Pasta de destino não encontrada: " + destination_folder);
  // What an earlier batch had to leave on a drive that has come back.
  remove_leftovers(FinishingControl::process().records_folder(), {});

  auto batch = std::make_shared<BatchShared>();
  batch->state = std::move(state);
  batch->destination = destination_folder;
  batch->held_destination = std::make_shared<const fs::OpenFolder>(std::move(*held));
  batch->total = static_cast<std::uint32_t>(tracks.size());
  batch->send_progress = std::move(send_progress);
  batch->timings = options.soulseek;
  batch->ytdlp = options.ytdlp;
  batch->connect = options.connect;
  batch->daemon_expected = daemon_expected;

  std::vector<async_runtime::JoinHandle<ResolvedTrackResult>> tasks;
  tasks.reserve(tracks.size());
  for (auto& track : tracks) {
    // Waiting here rather than inside the task keeps the batch to a thread
    // per track being worked on, however many tracks wait.
    shell::PermitHold permit(batch->permits);
    tasks.push_back(async_runtime::spawn(
        [&app, batch, track = std::move(track), permit = std::move(permit)]() mutable {
          return resolve_and_download_spotify_track(app, *batch, track, std::move(permit));
        }));
  }

  std::vector<ResolvedTrackResult> results;
  results.reserve(tasks.size());
  for (auto& task : tasks) {
    auto ended = task.join();
    if (!ended) return AppError("Falha interna ao baixar faixa: " + ended.error().message);
    results.push_back(std::move(*ended));
  }
  return results;
}

}  // namespace orvale_app_lib::download
