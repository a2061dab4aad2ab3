#include "download/try_soulseek.h"

#include <set>

#include "download/finishing/finish.h"
#include "download/finishing/partial_file_record.h"
#include "download/finishing/soulseek_check.h"
#include "download/finishing/temporary_file.h"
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

// An error text as a clause inside a sentence: no capital, no full stop.
std::string as_clause(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  // "Formato…" reads on in lower case; "MP3…" keeps its capitals.
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// What became of one file that arrived.
struct Arrival {
  std::optional<std::filesystem::path> finished;
  std::string quality_label;
  std::optional<std::string> refused;  // not the file announced: another peer may do better
  std::optional<std::string> failed;   // the file could not become the MP3
};

Arrival finish_arrival(const slskd::CompletedDownload& done,
                       const matching::SearchCandidate& wanted,
                       const std::filesystem::path& destination_folder, const std::string& artist,
                       const std::string& title, const FinishingOptions& options) {
  auto finishing = async_runtime::spawn_blocking([&]() -> Arrival {
    FinishingControl& control = options.control ? *options.control : FinishingControl::process();
    Arrival arrival;
    // The check counts as finishing: the program's close waits for it to give
    // up, and for the daemon's copy and its note to go, before it ends.
    const auto running = control.begin();
    // The daemon's copy goes whatever happens here, a throw included; a note
    // names it meanwhile, in case the program is killed.
    const auto noted =
        running ? PartialFileRecord::make(control.records_folder(), done.file) : std::nullopt;
    const RemovedAtEnd located(done);
    if (!running) {
      arrival.failed = as_clause(kFinishingStopped);
      return arrival;
    }
    auto checked = check_soulseek_file(done.file, {wanted.size, wanted.bit_rate}, options);
    if (!checked) {
      arrival.refused = as_clause(checked.error().message);
      return arrival;
    }
    auto finished = finish_checked_file(*checked, destination_folder, artist, title, options);
    if (!finished) {
      arrival.failed = as_clause(finished.error().message);
      return arrival;
    }
    arrival.finished = std::move(*finished);
    arrival.quality_label = std::move(checked->quality_label);
    return arrival;
  });
  auto ended = finishing.join();
  if (!ended) {
    Arrival arrival;
    arrival.failed = as_clause(ended.error().message);
    return arrival;
  }
  return std::move(*ended);
}

// The row's words for a transfer that brought no file.
std::string transfer_clause(slskd::TransferFailure why) {
  switch (why) {
    case slskd::TransferFailure::stopped:
      return "o slskd parou";
    case slskd::TransferFailure::no_answer:
      return "o slskd não respondeu durante o download";
    case slskd::TransferFailure::refused:
      return "o Soulseek recusou o download";
    case slskd::TransferFailure::failed:
      return "o download no Soulseek falhou";
    case slskd::TransferFailure::unfinished:
      return "o download no Soulseek não terminou a tempo";
    case slskd::TransferFailure::file_missing:
    case slskd::TransferFailure::folder_unreadable:
      break;
  }
  return "o arquivo baixado do Soulseek não apareceu na pasta do slskd";
}

// One candidate fetched and judged; or, when its file did not arrive, why.
struct Fetched {
  std::optional<Arrival> arrival;
  std::string why_not;  // when nothing arrived
  bool stopped = false;
};

Fetched fetch_candidate(const matching::SearchCandidate& c,
                        const std::filesystem::path& destination_folder, const std::string& artist,
                        const slskd::SlskdState& state, const std::string& title,
                        const slskd::SoulseekTimings& timings, const FinishingOptions& options) {
  auto staging = slskd::create_staging_folder();
  if (!staging) return {std::nullopt, "não foi possível criar a pasta temporária do Soulseek"};
  slskd::TransferFailure why = slskd::TransferFailure::no_answer;
  auto downloaded = state.download(c.username, c.filename, c.size, *staging, timings, &why);
  if (!downloaded) {
    slskd::remove_staging_folder(*staging);
    // A folder that could not be read is told by its own error.
    std::string clause = why == slskd::TransferFailure::folder_unreadable
                             ? as_clause(downloaded.error().message)
                             : transfer_clause(why);
    return {std::nullopt, std::move(clause), why == slskd::TransferFailure::stopped};
  }
  // The file is held to the length its peer announced, as it was scored by it.
  FinishingOptions held = options;
  if (c.length) held.announced_length = std::chrono::seconds(*c.length);
  Arrival arrival = finish_arrival(*downloaded, c, destination_folder, artist, title, held);
  slskd::remove_staging_folder(*staging);
  return {std::move(arrival), {}};
}

// Why a search gave nothing to choose from; nothing when there was no
// daemon to ask, which is no news about the track.
std::optional<std::string> search_clause(const slskd::SlskdState& state, slskd::SearchFailure why) {
  if (why == slskd::SearchFailure::stopped) return "o slskd parou";
  if (why == slskd::SearchFailure::key_refused) return "o slskd não aceita mais a chave da API";
  if (!state.has_session()) return std::nullopt;
  return "o Soulseek não respondeu à pesquisa";
}

}  // namespace

SoulseekAttempt try_soulseek(const std::filesystem::path& destination_folder,
                             const std::string& artist, const slskd::SlskdState& state,
                             const spotify::SpotifyTrack& track,
                             const slskd::SoulseekTimings& timings, FinishingOptions finishing) {
  SoulseekAttempt attempt;
  slskd::SearchFailure why = slskd::SearchFailure::unanswered;
  auto candidates = state.search(matching::build_search_queries(track), timings, &why);
  if (!candidates) {
    attempt.why_not = search_clause(state, why);
    return attempt;
  }
  // Nothing found: the one case for "não encontrada".
  if (candidates->empty()) return attempt;
  const auto ranked = matching::score_and_rank(track, std::move(*candidates));

  // No track plays for weeks: a larger figure is as good as none.
  if (track.duration_ms > 0 && track.duration_ms < kMaxTrackMs)
    finishing.expected_length = std::chrono::milliseconds(track.duration_ms);
  std::optional<std::string> warning;
  finishing.warn = [&warning](const std::string& text) { warning = text; };

  // A peer whose file was refused, or whose transfer failed, is not asked
  // again; every request counts towards the files a track may fetch.
  const FinishingControl& closing =
      finishing.control ? *finishing.control : FinishingControl::process();
  std::set<std::string> refused_peers;
  std::size_t fetched = 0;
  for (const matching::ScoredCandidate& scored : ranked) {
    if (scored.score < kAcceptScore - kScoreRounding || fetched == kMaxFilesPerTrack) break;
    // A closing program fetches nothing more.
    if (closing.stop_flag()) break;
    const matching::SearchCandidate& c = scored.candidate;
    if (refused_peers.contains(c.username)) continue;
    ++fetched;
    refused_peers.insert(c.username);
    const Fetched outcome =
        fetch_candidate(c, destination_folder, artist, state, track.title, timings, finishing);
    if (!outcome.arrival) {
      attempt.why_not = outcome.why_not;
      attempt.row = unfinished_result(track.title, artist, TrackSource::soulseek,
                                      "Encontrada no Soulseek, mas " + outcome.why_not + ".");
      // A daemon gone takes every later request with it.
      if (outcome.stopped) return attempt;
      continue;
    }
    const Arrival& arrival = *outcome.arrival;
    if (arrival.refused) {
      attempt.why_not = "arquivo do Soulseek recusado: " + *arrival.refused;
      attempt.row = unfinished_result(track.title, artist, TrackSource::soulseek,
                                      "Encontrada no Soulseek, mas o arquivo recebido foi "
                                      "recusado: " +
                                          *arrival.refused + ".");
      continue;
    }
    if (arrival.failed) {
      attempt.why_not = "não foi possível gerar o MP3 do arquivo do Soulseek: " + *arrival.failed;
      attempt.row = unfinished_result(
          track.title, artist, TrackSource::soulseek,
          "Encontrada no Soulseek, mas não foi possível gerar o MP3: " + *arrival.failed + ".");
      continue;
    }
    ResolvedTrackResult result;
    result.title = track.title;
    result.artist = artist;
    result.source = TrackSource::soulseek;
    result.quality_label = arrival.quality_label;
    result.file_path = text::utf8_lossy(arrival.finished->string());
    result.status = warning ? "Concluído, com um aviso: " + *warning + "." : "Concluído.";
    attempt.row = std::move(result);
    attempt.why_not.reset();
    return attempt;
  }
  return attempt;
}

}  // namespace orvale_app_lib::download
