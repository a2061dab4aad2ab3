// Reading yt-dlp's answers: the metadata JSON, error lines, progress lines,
// and the MP3 bit rate planned from the source's.
#include <gtest/gtest.h>

#include "download/plan_mp3_bitrate.h"
#include "download/youtube/error_line.h"
#include "download/youtube/progress_line.h"
#include "download/youtube/video_metadata.h"
#include "download/youtube/ytdlp_limits.h"

namespace dl = orvale_app_lib::download;
namespace yt = orvale_app_lib::download::youtube;

namespace {

// The first usable key wins: the blank "track" gives way to "title", and the non-string "artist"
// gives way to "uploader". Values are trimmed of spaces, including the no-break space and the line
// end, and blank text around the JSON is accepted.
TEST(VideoMetadata, TakesEachFieldFromItsFirstUsableKey) {
  auto m = yt::read_metadata_output(
      "  {\"track\": \"  \", \"title\": \"\\u00a0 Faixa Boa \\n\", \"artist\": 5,"
      " \"uploader\": \" Canal \", \"abr\": 129.5, \"acodec\": \"mp4a.40.2\","
      " \"duration\": 212.4}\n");
  ASSERT_TRUE(m.ok()) << m.error().message;
  EXPECT_EQ(m->title, "Faixa Boa");
  EXPECT_EQ(m->artist, "Canal");
  // The bit rate is rounded half up: 129.5 becomes 130.
  EXPECT_EQ(m->abr, 130u);
  EXPECT_EQ(m->acodec, "mp4a.40.2");
  // A duration in seconds becomes milliseconds: 212.4 s gives 212'400 ms.
  EXPECT_EQ(m->duration, std::chrono::milliseconds(212'400));

  // "track" is read before "title", so the song name wins over the video name.
  auto track = yt::read_metadata_output(R"({"track": "Song", "title": "Video", "artist": "Band"})");
  ASSERT_TRUE(track.ok());
  EXPECT_EQ(track->title, "Song");
  EXPECT_EQ(track->artist, "Band");
}

TEST(VideoMetadata, FallsBackWhenNoKeyGivesAValue) {
  // Numbers given as strings do not count, and nor do null, zero or negative durations. A JSON
  // value that is not an object is still accepted and yields only the defaults.
  for (const char* text :
       {R"({"title": "", "uploader": "   ", "abr": "128", "acodec": null,
                               "duration": "212"})",
        R"({"duration": 0})", R"({"duration": -5})", "[1, 2]", "\"text\"", "null"}) {
    auto m = yt::read_metadata_output(text);
    ASSERT_TRUE(m.ok()) << text;
    EXPECT_EQ(m->title, "Faixa sem título") << text;
    // Every optional field stays empty; only the title has a default.
    EXPECT_FALSE(m->artist || m->abr || m->acodec || m->duration) << text;
  }
}

// Empty text, truncated JSON and two JSON values in a row all fail. The message keeps the parser's
// own exception text after a fixed Portuguese prefix.
TEST(VideoMetadata, RefusesAnythingButExactlyOneJsonValue) {
  for (const char* text :
       {"", "  \n", "{\"title\": ", "{\"title\": \"a\"}\n{\"title\": \"b\"}\n"}) {
    auto m = yt::read_metadata_output(text);
    ASSERT_FALSE(m.ok()) << text;
    EXPECT_EQ(m.error().message.rfind("Resposta inesperada do yt-dlp: [json.exception.", 0), 0u)
        << m.error().message;
  }
}

// The kbps column is the source rate rounded half up, with anything that rounds to 0 or below
// treated as unknown. Huge values are clamped to the 32-bit maximum. The planned column steps at
// the rounded value: up to 112 gives 128, 113–160 gives 192, 161–224 gives 256, and above that or
// unknown gives 320. For example, 160.5 rounds to 161, which plans 256.
TEST(PlanMp3Bitrate, FollowsTheSourceBitrate) {
  struct Case {
    const char* abr;
    std::optional<std::uint32_t> kbps;
    std::uint32_t planned;
  } cases[] = {
      {"112.4", 112, 128},
      {"112.5", 113, 192},
      {"160.4", 160, 192},
      {"160.5", 161, 256},
      {"224.4", 224, 256},
      {"224.6", 225, 320},
      {"1", 1, 128},
      // No rate, or less than none, is an unknown rate.
      {"0", std::nullopt, 320},
      {"0.4", std::nullopt, 320},
      {"-3.7", std::nullopt, 320},
      {"1e12", 4294967295u, 320},
      {"null", std::nullopt, 320},
  };
  for (const auto& c : cases) {
    auto m = yt::read_metadata_output(std::string("{\"abr\": ") + c.abr + "}");
    ASSERT_TRUE(m.ok()) << c.abr;
    EXPECT_EQ(m->abr, c.kbps) << c.abr;
    EXPECT_EQ(dl::plan_mp3_bitrate(m->abr), c.planned) << c.abr;
  }
}

// Lines are split on line ends with a trailing CR dropped, and blank lines are skipped. A warning
// line still counts as meaningful.
TEST(ErrorLines, MetadataRunTakesTheFirstMeaningfulLine) {
  const std::string stderr_text =
      "\r\n   \nWARNING: [youtube] a warning\r\nERROR: [youtube] x: Video unavailable\n\n";
  EXPECT_EQ(yt::first_meaningful_line(stderr_text), "WARNING: [youtube] a warning");
  // When no line has content, a fixed Portuguese fallback reason is returned.
  EXPECT_EQ(yt::first_meaningful_line(" \n\t\r\n"), "motivo desconhecido");
  EXPECT_EQ(yt::first_meaningful_line(""), "motivo desconhecido");
}

// The "[download]" tag may appear anywhere in the line. It must be followed by whitespace and then
// a number written directly against "%"; anything else yields no percentage.
TEST(ProgressLine, ReadsThePercentageOfDownloadLinesOnly) {
  const yt::ProgressLine progress;
  struct Case {
    const char* line;
    std::optional<double> percent;
  } cases[] = {
      {"[download]  99.6% of    3.05MiB at    1.21MiB/s ETA 00:00", 99.6},
      {"[download] 100% of 3.05MiB in 00:00:02 at 1.4MiB/s", 100},
      {"[download]   0.0% of ~  12.00KiB at  Unknown B/s ETA Unknown (frag 0/4)", 0},
      {"noise [download]\t7.25% trailing", 7.25},
      {"[download] Destination: /tmp/orvale-yt-1-2/audio.m4a", std::nullopt},
      {"[download] 50 % done", std::nullopt},
      {"[download]50.0%", std::nullopt},
      {"[dashsegments] Total fragments: 4", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(progress.percentage(c.line), c.percent) << c.line;
}

// Worked case: 214 s × 3 = 10 min 42 s, plus 5 min gives 15 min 42 s, rounded up to 16 min. With
// no length the limit is 1 h. The custom case gives 600 ms + 2 × 200 ms = 1000 ms, which is not
// rounded. The last case shows the length is counted as no more than 30 days.
TEST(DownloadTimeLimit, IsAFewMinutesPlusAMultipleOfTheAnnouncedLength) {
  using namespace std::chrono_literals;
  using std::chrono::milliseconds;
  const yt::DownloadTime standard;
  struct Case {
    std::optional<milliseconds> length;
    yt::DownloadTime time;
    milliseconds limit;
  } cases[] = {
      {std::nullopt, standard, 1h},
      {214s, standard, 16min},  // 5 min + 3 × 3 min 34 s, up to the minute
      {1h, standard, 185min},
      {200ms, {600ms, 2, 1h}, 1000ms},  // under a minute: as it is
      // A length no video has does not overflow.
      {milliseconds::max(), standard, milliseconds(5min + 3 * 24h * 30)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(yt::download_time_limit(c.length, c.time), c.limit);
  }
}

}  // namespace
