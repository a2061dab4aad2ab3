/*
 * Ranks search candidates for one track. The track's title words, artist words, normal title and
 * length tolerance are worked out once. Each file's base name is then scored by word overlap and
 * cut by multipliers, one for a length outside tolerance and one for each version word the title
 * lacks. Each candidate also gets a quality score, and a stable sort orders them by score,
 * quality, free slot and queue.
 */
#include "download/matching/score_and_rank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "download/matching/length_tolerance.h"
#include "download/matching/normal_form.h"
#include "download/matching/quality.h"

namespace orvale_app_lib::download::matching {

namespace {

// Tested one by one: "radio edit" also holds "edit" and costs twice.
constexpr std::array<std::string_view, 13> kVersionKeywords = {
    "live",         "ao vivo", "remix",  "edit",      "bootleg",    "cover",   "karaoke",
    "instrumental", "sped up", "slowed", "nightcore", "radio edit", "extended"};

// Title overlap weighs 0.6 and the best artist overlap 0.4, so a full match of both scores 1.0.
constexpr double kTitleWeight = 0.6;
constexpr double kArtistWeight = 0.4;
constexpr double kLengthPenalty = 0.6;
// A file announced that much shorter than the track is refused once it
// arrives: even a name that matches in full stays below the score a file
// must have to be fetched.
constexpr double kTooShortPenalty = 0.5;
constexpr double kKeywordPenalty = 0.85;

// Only the last path part is scored, so words in folder names add nothing.
std::string_view base_name(std::string_view filename) {
  const std::size_t cut = filename.find_last_of("/\\");
  return cut == std::string_view::npos ? filename : filename.substr(cut + 1);
}

struct TrackFacts {
  WordSet title_words;
  std::vector<WordSet> artist_words;
  std::string title_form;
  bool has_length = false;
  double seconds = 0;
  double tolerance = 0;
};

TrackFacts facts_of(const spotify::SpotifyTrack& track) {
  TrackFacts facts;
  facts.title_words = tokens(track.title);
  for (const std::string& artist : track.artists) facts.artist_words.push_back(tokens(artist));
  facts.title_form = normalize(track.title);
  // A zero duration means unknown, and the length is then not checked at all.
  facts.has_length = track.duration_ms != 0;
  facts.seconds = static_cast<double>(track.duration_ms) / 1000.0;
  facts.tolerance = length_tolerance_seconds(facts.seconds);
  return facts;
}

ScoredCandidate score_one(const TrackFacts& facts, SearchCandidate candidate) {
  ScoredCandidate scored;
  const std::string_view name = base_name(candidate.filename);
  const WordSet name_words = tokens(name);

  double artist_part = 0;
  // Only the best-matching artist counts, so a file naming one of two artists still gets the full
  // 0.4.
  for (const WordSet& artist : facts.artist_words)
    artist_part = std::max(artist_part, token_overlap(artist, name_words));
  double score =
      kTitleWeight * token_overlap(facts.title_words, name_words) + kArtistWeight * artist_part;

  // For a 200 s track the tolerance is 6 s. A 190 s file is 10 s short and halves the score, a 210
  // s file is multiplied by 0.6, and 194 to 206 s leave the score as it is.
  if (facts.has_length && candidate.length) {
    const double off = static_cast<double>(*candidate.length) - facts.seconds;
    if (off < -facts.tolerance)
      score *= kTooShortPenalty;
    else if (off > facts.tolerance)
      score *= kLengthPenalty;
  }

  const std::string name_form = normalize(name);
  for (std::string_view keyword : kVersionKeywords) {
    // The keyword is normalized for the name but searched as written in the title's form. Every
    // listed keyword is lower-case letters and single blanks, so both forms agree. A "Song (Live)"
    // file for the title "Song" keeps 0.85 of its score.
    if (name_form.find(normalize(keyword)) != std::string::npos &&
        facts.title_form.find(keyword) == std::string::npos) {
      score *= kKeywordPenalty;
      scored.version_keywords.emplace_back(keyword);
    }
  }

  scored.score = std::clamp(score, 0.0, 1.0);
  Quality quality = assess_quality(candidate);
  scored.quality_label = std::move(quality.label);
  // Rank 0 gives 1.0 and rank 9 gives 0; rank 3, MP3 320 kbps, gives about 0.67.
  scored.quality_score = 1.0 - static_cast<double>(quality.rank) / 9.0;
  scored.candidate = std::move(candidate);
  return scored;
}

bool ranks_before(const ScoredCandidate& a, const ScoredCandidate& b) {
  // Scores are compared exactly, so even a tiny difference in score decides before quality does.
  if (a.score != b.score) return a.score > b.score;
  if (a.quality_score != b.quality_score) return a.quality_score > b.quality_score;
  if (a.candidate.has_free_upload_slot != b.candidate.has_free_upload_slot)
    return a.candidate.has_free_upload_slot;
  return a.candidate.queue_length < b.candidate.queue_length;
}

}  // namespace

std::vector<ScoredCandidate> score_and_rank(const spotify::SpotifyTrack& track,
                                            std::vector<SearchCandidate> candidates) {
  const TrackFacts facts = facts_of(track);
  std::vector<ScoredCandidate> ranked;
  ranked.reserve(candidates.size());
  for (SearchCandidate& candidate : candidates)
    ranked.push_back(score_one(facts, std::move(candidate)));
  std::stable_sort(ranked.begin(), ranked.end(), ranks_before);
  return ranked;
}

}  // namespace orvale_app_lib::download::matching
