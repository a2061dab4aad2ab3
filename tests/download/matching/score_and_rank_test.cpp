/*
 * Tests score_and_rank, which scores SearchCandidates against a SpotifyTrack by file name, length
 * and version keywords and orders them, and assess_quality, which maps extension, bit rate and bit
 * depth to a rank and a label. The expected numbers encode the weighting: title overlap weighs 0.6
 * and artist overlap 0.4. A length outside tolerance and each version keyword then multiply the
 * score down.
 */
#include "download/matching/score_and_rank.h"

#include <gtest/gtest.h>

#include "download/matching/quality.h"

namespace m = orvale_app_lib::download::matching;
using orvale_app_lib::download::spotify::SpotifyTrack;

namespace {

SpotifyTrack track(std::string title, std::vector<std::string> artists, std::uint64_t ms) {
  SpotifyTrack t;
  t.title = std::move(title);
  t.artists = std::move(artists);
  t.duration_ms = ms;
  return t;
}

m::SearchCandidate file(std::string filename, std::optional<std::uint32_t> length,
                        std::string ext = "mp3", std::optional<std::uint32_t> kbps = 320) {
  m::SearchCandidate c;
  c.filename = std::move(filename);
  c.length = length;
  c.extension = std::move(ext);
  c.bit_rate = kbps;
  return c;
}

// Ranks a single candidate and takes its entry, expecting exactly one back.
m::ScoredCandidate score(const SpotifyTrack& t, m::SearchCandidate c) {
  auto ranked = m::score_and_rank(t, {std::move(c)});
  EXPECT_EQ(ranked.size(), 1u);
  return ranked.front();
}

}  // namespace

TEST(ScoreAndRank, ScoresNamesLengthsAndVersionKeywords) {
  const auto band = track("Night Lights", {"The Sample Band"}, 200040);
  struct Case {
    const char* what;
    SpotifyTrack track;
    m::SearchCandidate candidate;
    // On 60 s tracks, 63 and 57 s stay within 3 s and score 1; 64 s drops to 0.6, and 56 s, like a
    // 40 s clip of a 120 s track, drops to 0.5.
    double score;
    std::vector<std::string> keywords;
  };
  // 6.0012 s is 3% of the 200.04 s track, and 210 s is 9.96 s off, so the 0.6 length factor
  // applies; edit and radio edit each multiply by 0.85: 0.6 × 0.85 × 0.85 = 0.4335.
  const Case cases[] = {
      {"radio edit, 9.96 s off a 6.0012 s tolerance",
       band,
       file("Music\\The Sample Band\\The Sample Band - Night Lights (Radio Edit).flac", 210,
            "flac"),
       0.6 * 0.85 * 0.85,
       {"edit", "radio edit"}},
      {"exact match", band, file("The Sample Band - Night Lights.mp3", 203), 1, {}},
      {"folder names never count",
       band,
       file("The Sample Band/Night Lights/other.mp3", 203),
       0,
       {}},
      {"keyword also in the title",
       track("Alive", {"Some Band"}, 0),
       file("Some Band - Alive.mp3", 999),
       1,
       {}},
      {"keyword inside a word",
       band,
       file("The Sample Band - Night Lights (credit).mp3", 200),
       0.85,
       {"edit"}},
      {"60 s track, 63 s file: 3 s tolerance",
       track("Tone", {"A"}, 60000),
       file("A - Tone.mp3", 63),
       1,
       {}},
      {"60 s track, 64 s file", track("Tone", {"A"}, 60000), file("A - Tone.mp3", 64), 0.6, {}},
      {"60 s track, 57 s file: 3 s tolerance",
       track("Tone", {"A"}, 60000),
       file("A - Tone.mp3", 57),
       1,
       {}},
      // Refused once it arrives: even a perfect name stays below the accept score.
      {"60 s track, 56 s file", track("Tone", {"A"}, 60000), file("A - Tone.mp3", 56), 0.5, {}},
      {"120 s track, a 40 s clip", track("Tone", {"A"}, 120000), file("A - Tone.mp3", 40), 0.5, {}},
      {"no length on the file",
       band,
       file("The Sample Band - Night Lights.mp3", std::nullopt),
       1,
       {}},
      {"no length on the track",
       track("Night Lights", {"The Sample Band"}, 0),
       file("The Sample Band - Night Lights.mp3", 999),
       1,
       {}},
      {"the better artist decides",
       track("Night Lights", {"Banda Azul", "The Sample Band"}, 0),
       file("The Sample Band - Night Lights.mp3", 200),
       1,
       {}},
      {"only the other artist",
       track("Night Lights", {"Banda Azul"}, 0),
       file("The Sample Band - Night Lights.mp3", 200),
       0.6,
       {}},
      {"no artists", track("Night Lights", {}, 0), file("Night Lights.mp3", 200), 0.6, {}},
      {"title that normalizes to nothing",
       track("???", {"The Sample Band"}, 0),
       file("The Sample Band - ???.mp3", 200),
       0.4,
       {}},
  };
  // Only the base name counts, so the folder case scores 0. A length missing on either side costs
  // nothing, and the better of two artists decides. No artists leaves 0.6, and an empty title
  // leaves 0.4. A keyword inside a word such as credit still counts, but live costs nothing in
  // Alive, whose title holds it.
  for (const Case& c : cases) {
    const auto scored = score(c.track, c.candidate);
    EXPECT_NEAR(scored.score, c.score, 1e-12) << c.what;
    EXPECT_EQ(scored.version_keywords, c.keywords) << c.what;
  }
  const auto radio = score(band, cases[0].candidate);
  EXPECT_EQ(radio.quality_label, "FLAC (sem perdas)");
  // FLAC is rank 0, so its quality score is the full 1.0.
  EXPECT_EQ(radio.quality_score, 1.0);
  EXPECT_NEAR(radio.score, 0.4335, 1e-12);
}

TEST(ScoreAndRank, ScoresAroundTheAcceptThreshold) {
  // Three of four title words and one of four artist words: 0.45 + 0.1.
  const auto t = track("one two three four", {"w x y z"}, 0);
  // 3 of 4 title words give 0.6 × 0.75 and 1 of 4 artist words give 0.4 × 0.25.
  EXPECT_NEAR(score(t, file("w - one two three.mp3", 1)).score, 0.55, 1e-12);
  EXPECT_NEAR(score(t, file("one two three four.mp3", 1)).score, 0.6, 1e-12);
  // The full title with live in the name: 0.6 × 0.85 = 0.51.
  EXPECT_NEAR(score(t, file("one two three four (live).mp3", 1)).score, 0.51, 1e-12);
}

TEST(Quality, LabelsAndRanks) {
  struct Case {
    const char* ext;
    std::optional<std::uint32_t> kbps;
    std::optional<std::uint32_t> depth;
    int rank;
    const char* label;
  };
  // MP3 rates are labelled by the tier at or below them, so 330 reads 320 and 300 reads 256. An
  // m4a with a bit depth counts as ALAC, and an m4a at 192 is labelled M4A. With no extension the
  // label starts with a blank.
  const Case cases[] = {
      {"FLAC", std::nullopt, std::nullopt, 0, "FLAC (sem perdas)"},
      {"m4a", 256, 16, 1, "ALAC (sem perdas)"},
      {"aiff", std::nullopt, std::nullopt, 2, "AIFF (sem perdas)"},
      {"Wav", 1411, std::nullopt, 2, "WAV (sem perdas)"},
      {"mp3", 330, std::nullopt, 3, "MP3 320kbps"},
      {"mp3", 300, std::nullopt, 6, "MP3 256kbps"},
      {"mp3", 192, std::nullopt, 7, "MP3 192kbps"},
      {"mp3", 128, std::nullopt, 8, "MP3 128kbps"},
      {"mp3", std::nullopt, std::nullopt, 9, "MP3 (qualidade desconhecida)"},
      {"m4a", 256, std::nullopt, 4, "AAC 256kbps"},
      {"aac", 320, std::nullopt, 4, "AAC 320kbps"},
      {"m4a", 192, std::nullopt, 8, "M4A 192kbps"},
      {"ogg", 256, std::nullopt, 5, "OGG 256kbps"},
      {"ogg", 192, std::nullopt, 8, "OGG 192kbps"},
      {"opus", 160, std::nullopt, 8, "OPUS 160kbps"},
      {"", std::nullopt, std::nullopt, 9, " (qualidade desconhecida)"},
  };
  for (const Case& c : cases) {
    m::SearchCandidate candidate;
    candidate.extension = c.ext;
    candidate.bit_rate = c.kbps;
    candidate.bit_depth = c.depth;
    const auto q = m::assess_quality(candidate);
    EXPECT_EQ(q.rank, c.rank) << c.ext << " " << c.kbps.value_or(0);
    EXPECT_EQ(q.label, c.label) << c.ext << " " << c.kbps.value_or(0);
  }
  auto mp3 = file("x.mp3", std::nullopt, "mp3", 256);
  // The quality score is 1 − rank / 9: an MP3 at 256 kbps is rank 6, so 1 − 6/9 ≈ 0.333.
  EXPECT_NEAR(score(track("x", {}, 0), mp3).quality_score, 1.0 - 6.0 / 9.0, 1e-12);
}

TEST(ScoreAndRank, OrdersByScoreQualitySlotQueueThenInput) {
  const auto t = track("Night Lights", {"The Sample Band"}, 0);
  auto make = [](const char* user, std::string name, const char* ext, bool slot,
                 std::uint32_t queue) {
    auto c = file(std::move(name), std::nullopt, ext, 320);
    c.username = user;
    c.has_free_upload_slot = slot;
    c.queue_length = queue;
    return c;
  };
  const std::string good = "The Sample Band - Night Lights.";
  std::vector<m::SearchCandidate> input = {
      make("worse-name-flac", "Night Lights.flac", "flac", true, 0),
      make("mp3-busy", good + "mp3", "mp3", false, 0),
      make("mp3-queue-5", good + "mp3", "mp3", true, 5),
      make("mp3-queue-1-first", good + "mp3", "mp3", true, 1),
      make("flac", good + "flac", "flac", false, 9),
      make("mp3-queue-1-second", good + "mp3", "mp3", true, 1),
  };
  std::vector<std::string> order;
  for (const auto& s : m::score_and_rank(t, std::move(input)))
    order.push_back(s.candidate.username);
  // worse-name-flac comes last although lossless, because its name lacks the artist (0.6). flac
  // leads despite no slot and a queue of 9, and mp3-busy follows every MP3 with a slot. The two
  // queue-1 MP3s keep their input order.
  EXPECT_EQ(order, (std::vector<std::string>{"flac", "mp3-queue-1-first", "mp3-queue-1-second",
                                             "mp3-queue-5", "mp3-busy", "worse-name-flac"}));
  EXPECT_TRUE(m::score_and_rank(t, {}).empty());
}
