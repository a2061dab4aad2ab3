#include "download/try_soulseek.h"

#include "download/finishing/finish.h"
#include "download/finishing/partial_file_record.h"
#include "download/matching/score_and_rank.h"
#include "download/matching/search_queries.h"
#include "download/slskd/completed_download.h"
#include "download/slskd/staging_folder.h"
#include "shell/async_runtime.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::download {

namespace {

// Scores are sums and products of binary fractions: a score that is 0.55 in
// exact arithmetic may come out a rounding step below it.
constexpr double kScoreRounding = 1e-9;

constexpr std::uint64_t kMaxTrackMs = std::uint64_t{1} << 31;

struct RemovedAtEnd {
  explicit RemovedAtEnd(const slskd::CompletedDownload& download) : download(download) {}
  ~RemovedAtEnd() { slskd::remove_completed_download(download); }
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
  const slskd::CompletedDownload& download;
};

}  // namespace

std::optional<ResolvedTrackResult> try_soulseek(const std::filesystem::path& destination_folder,
                                                const std::string& artist,
                                                const slskd::SlskdState& state,
                                                const spotify::SpotifyTrack& track,
                                                const slskd::SoulseekTimings& timings,
                                                const LengthMargin& margin) {
  auto candidates = state.search(matching::build_search_queries(track), timings);
  if (!candidates || candidates->empty()) return std::nullopt;
  auto ranked = matching::score_and_rank(track, std::move(*candidates));
  if (ranked.empty() || ranked.front().score < kAcceptScore - kScoreRounding) return std::nullopt;
  const matching::ScoredCandidate& best = ranked.front();

  auto staging = slskd::create_staging_folder();
  if (!staging) return std::nullopt;
  auto downloaded = state.download(best.candidate.username, best.candidate.filename,
                                   best.candidate.size, *staging, timings);
  if (!downloaded) {
    slskd::remove_staging_folder(*staging);
    return std::nullopt;
  }

  FinishingOptions options;
  // No track plays for weeks: a larger figure is as good as none.
  if (track.duration_ms > 0 && track.duration_ms < kMaxTrackMs)
    options.expected_length = std::chrono::milliseconds(track.duration_ms);
  options.margin = margin;
  auto finishing = async_runtime::spawn_blocking(
      [done = *downloaded, destination_folder, artist, title = track.title, options] {
        // The daemon's copy goes whatever happens here, a throw included; a
        // note names it meanwhile, in case the program is killed.
        const auto noted =
            PartialFileRecord::make(FinishingControl::process().records_folder(), done.file);
        const RemovedAtEnd located(done);
        return finalize_downloaded_audio(done.file, destination_folder, artist, title, options);
      });
  auto finished = finishing.join();
  slskd::remove_staging_folder(*staging);
  // The file arrived: a failure from here on is the track's to report.
  if (!finished || !*finished) {
    return unfinished_result(track.title, artist, TrackSource::soulseek,
                             "Encontrada no Soulseek, mas não foi possível gerar o MP3: " +
                                 (finished ? finished->error().message : finished.error().message));
  }

  ResolvedTrackResult result;
  result.title = track.title;
  result.artist = artist;
  result.source = TrackSource::soulseek;
  result.quality_label = best.quality_label;
  result.file_path = text::utf8_lossy((*finished)->string());
  result.status = "Concluído.";
  return result;
}

}  // namespace orvale_app_lib::download
