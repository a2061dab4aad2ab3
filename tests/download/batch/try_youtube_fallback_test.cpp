#include "download/try_youtube_fallback.h"

#include <gtest/gtest.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include "download/artist_text.h"
#include "download/batch/ytdlp_standin_fixture.h"

namespace dl = orvale_app_lib::download;
namespace fs = std::filesystem;
using orvale_app_lib::download::spotify::SpotifyTrack;
using orvale_test::YtDlpStandin;

namespace {

// Only the title and artists are set, and the other fields keep their defaults. Tests that need a
// length set duration_ms themselves.
SpotifyTrack track(std::string title, std::vector<std::string> artists) {
  SpotifyTrack t;
  t.title = std::move(title);
  t.artists = std::move(artists);
  return t;
}

TEST(ArtistText, JoinsTheArtistsAndNamesAnUnknownOne) {
  // Only an empty list gets the fixed text. A single empty name gives "", and empty names still
  // take their ", " in the join.
  EXPECT_EQ(dl::artist_text(track("T", {})), "Artista desconhecido");
  EXPECT_EQ(dl::artist_text(track("T", {""})), "");
  EXPECT_EQ(dl::artist_text(track("T", {"Maré Alta", "DJ Farol", ""})), "Maré Alta, DJ Farol, ");
}

class YoutubeFallback : public ::testing::Test {
 protected:
  void TearDown() override {
    // Runs after every test, failed ones included.
    EXPECT_TRUE(orvale_test::temp_leftovers("orvale-yt-fallback-").empty());
  }

  orvale_test::FakeAppHandle app_;
  YtDlpStandin ytdlp_{app_};
  orvale_test::TempDir destination_;
};

TEST_F(YoutubeFallback, FilesTheFirstResultUnderTheTracksNamesAtThePlannedBitRate) {
  // A track without artists is searched and filed under the fixed artist text.
  const auto t = track("Faixa Solta", {});
  // The unknown-artist text is also what gets searched.
  ytdlp_.teach("ytsearch1:Artista desconhecido Faixa Solta",
               R"j({"title": "faixa solta (ao vivo)", "channel": "Canal", "abr": 200})j");

  const auto r = dl::try_youtube_fallback(app_, t, dl::artist_text(t), destination_.path());
  ASSERT_TRUE(r.has_value());
  const fs::path mp3 = destination_ / "Artista desconhecido - Faixa Solta.mp3";
  // Title and artist come from the track, not from the video's "faixa solta (ao vivo)". An
  // announced abr of 200 gives the 256kbps label.
  EXPECT_EQ(*r, (dl::ResolvedTrackResult{"Faixa Solta", "Artista desconhecido",
                                         dl::TrackSource::youtube, "MP3 256kbps", mp3.string(),
                                         "Concluído (não encontrada no Soulseek; baixada do "
                                         "YouTube)."}));
  // Reading the file back shows that the tags and the 256 kbps rate really reached the MP3.
  TagLib::MPEG::File file(mp3.c_str());
  ASSERT_TRUE(file.isValid());
  EXPECT_EQ(file.audioProperties()->bitrate(), 256);
  EXPECT_EQ(file.tag()->title().to8Bit(true), "Faixa Solta");
  EXPECT_EQ(file.tag()->artist().to8Bit(true), "Artista desconhecido");
}

// Nothing when no audio arrives; once it did, a failure is the row's own,
// without a file. Either way nothing is left behind.
TEST_F(YoutubeFallback, ControlCharactersInTheNamesAreSearchedAsSpaces) {
  // The web service's texts may hold a NUL, which would cut yt-dlp's argument.
  const auto t = track(std::string("Faixa\0Solta", 11), {"Nin\tguém"});
  // The NUL and the tab each became one space. The answer below finds a file only if the search
  // matched this taught key.
  ytdlp_.teach("ytsearch1:Nin guém Faixa Solta",
               R"j({"title": "faixa solta", "channel": "Canal", "abr": 200})j");
  const auto r = dl::try_youtube_fallback(app_, t, dl::artist_text(t), destination_.path());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->source, dl::TrackSource::youtube);
  EXPECT_TRUE(r->file_path.has_value()) << r->status;
}

TEST_F(YoutubeFallback, AFailedStepLeavesNothingAndSaysWhyOnceTheAudioArrived) {
  // Never created, so finishing into it must fail after the audio arrived.
  const fs::path gone = destination_ / "gone";
  struct Case {
    const char* what;
    const char* metadata;  // null: YouTube finds nothing
    YtDlpStandin::Audio audio;
    fs::path destination;
    std::size_t runs;
    std::string status_start;  // empty: nothing answered
  } cases[] = {
      {"no result", nullptr, YtDlpStandin::Audio::aac, destination_.path(), 1, ""},
      {"a playlist's lines", "{\"title\": \"a\"}\n{\"title\": \"b\"}", YtDlpStandin::Audio::aac,
       destination_.path(), 1, ""},
      {"the download fails", R"({"title": "x"})", YtDlpStandin::Audio::fails, destination_.path(),
       2, ""},
      {"the download is no audio", R"({"title": "x"})", YtDlpStandin::Audio::not_audio,
       destination_.path(), 2,
       "Encontrada no YouTube, mas não foi possível gerar o MP3: Formato de áudio não "
       "reconhecido: "},
      {"the destination is gone", R"({"title": "x"})", YtDlpStandin::Audio::aac, gone, 2,
       "Encontrada no YouTube, mas não foi possível gerar o MP3: "},
  };
  // `calls()` lists every run in the shared scenario folder, so the expected count adds up across
  // the cases.
  std::size_t runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t = track(c.what, {"Ninguém"});
    // "no result" is not taught, and an untaught search finds nothing. Two metadata lines also
    // count as no result. A failed download answers nothing, though it ran twice.
    if (c.metadata) ytdlp_.teach("ytsearch1:Ninguém " + std::string(c.what), c.metadata, c.audio);
    const auto r = dl::try_youtube_fallback(app_, t, "Ninguém", c.destination);
    if (c.status_start.empty()) {
      EXPECT_FALSE(r.has_value());
    } else {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(r->source, dl::TrackSource::youtube);
      EXPECT_EQ(r->file_path, std::nullopt);
      EXPECT_EQ(r->quality_label, "");
      // An `rfind` at position 0 is a starts-with check.
      EXPECT_EQ(r->status.rfind(c.status_start, 0), 0u) << r->status;
      EXPECT_FALSE(r->status.ends_with(": ")) << "the cause is named";
    }
    runs += c.runs;
    EXPECT_EQ(ytdlp_.calls().size(), runs);
    // Checked after each case, so every failure path is shown to clean up.
    EXPECT_TRUE(orvale_test::temp_leftovers("orvale-yt-fallback-").empty());
  }
  // The destination holds no partial or finished file from any case.
  EXPECT_TRUE(fs::is_empty(destination_.path()));
}

// The video is held to the track's length as a Soulseek file is: one far
// longer or shorter fails the row, and nothing is downloaded.
TEST_F(YoutubeFallback, AVideoFarFromTheTracksLengthIsNotTaken) {
  // 10800 s against 180000 ms and 40 s against 120000 ms are refused. 13 s against 12000 ms is
  // taken. The status prints durations as h:mm:ss or m:ss.
  const struct {
    const char* title;
    const char* duration;
    std::uint64_t track_ms;
    std::string status;  // empty: taken
  } cases[] = {
      {"Tres Horas", "10800", 180000,
       "Encontrada no YouTube, mas o vídeo dura 3:00:00, e a faixa, 3:00: não é a faixa."},
      {"Um Trecho", "40", 120000,
       "Encontrada no YouTube, mas o vídeo dura 0:40, e a faixa, 2:00: não é a faixa."},
      {"Quase Igual", "13", 12000, ""},
  };
  std::size_t runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto t = track(c.title, {"Ninguém"});
    t.duration_ms = c.track_ms;
    ytdlp_.teach("ytsearch1:Ninguém " + std::string(c.title),
                 std::string(R"({"title": "x", "duration": )") + c.duration + "}",
                 YtDlpStandin::Audio::aac, 12.0);
    const auto r = dl::try_youtube_fallback(app_, t, "Ninguém", destination_.path());
    ASSERT_TRUE(r.has_value());
    if (c.status.empty()) {
      EXPECT_TRUE(r->file_path.has_value()) << r->status;
      // Taken means a search and then a download, 2 runs. Refused means no download, 1 run.
      runs += 2;
    } else {
      EXPECT_EQ(r->status, c.status);
      EXPECT_EQ(r->file_path, std::nullopt);
      EXPECT_EQ(r->source, dl::TrackSource::youtube);
      runs += 1;
    }
    EXPECT_EQ(ytdlp_.calls().size(), runs);
  }
}

// The audio that arrived is held to the duration the video announced, and
// to the track's bounds when it announced none: a video whose audio plays far
// from either is not the one that was looked at.
TEST_F(YoutubeFallback, TheAudioIsHeldToTheAnnouncedDurationElseToTheTracks) {
  // For a 12 s track, audio under 0:09 is refused as too short. Above 0:15 it is refused as too
  // long.
  const std::string shorter =
      "Encontrada no YouTube, mas não foi possível gerar o MP3: O áudio baixado dura menos do que "
      "o esperado para a faixa (mínimo de 0:09).";
  const std::string longer =
      "Encontrada no YouTube, mas não foi possível gerar o MP3: O áudio baixado dura mais do que "
      "o esperado para a faixa (limite de 0:15).";
  const struct {
    const char* title;
    const char* metadata;
    double audio_seconds;
    std::string status;  // empty: taken
  } cases[] = {
      {"Sem Duracao", R"({"title": "x"})", 12, ""},
      {"Sem Duracao Curta", R"({"title": "x"})", 6, shorter},
      {"Duracao Nula", R"({"title": "x", "duration": null})", 6, shorter},
      {"Duracao Zero", R"({"title": "x", "duration": 0})", 6, shorter},
      {"Mente Curta", R"({"title": "x", "duration": 12})", 6, shorter},
      {"Mente Longa", R"({"title": "x", "duration": 12})", 20, longer},
      {"Diz a Verdade", R"({"title": "x", "duration": 13})", 12, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto t = track(c.title, {"Ninguém"});
    // The track's length is set to the video's announced 12 s. The cases then tell the duration
    // checks apart only by the audio they deliver.
    t.duration_ms = 12000;
    // A missing, null or zero duration falls back to the track's bounds, so 6 s is too short in
    // every form. An announced 12 with 6 s or 20 s of audio is refused, and an announced 13 with
    // 12 s is taken.
    ytdlp_.teach("ytsearch1:Ninguém " + std::string(c.title), c.metadata, YtDlpStandin::Audio::aac,
                 c.audio_seconds);
    const auto r = dl::try_youtube_fallback(app_, t, "Ninguém", destination_.path());
    ASSERT_TRUE(r.has_value());
    if (c.status.empty()) {
      EXPECT_TRUE(r->file_path.has_value()) << r->status;
      // Taken rows have no status to compare.
      continue;
    }
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->file_path, std::nullopt);
  }
}

// Why the track did not come from Soulseek stays in its row, whatever YouTube
// answered after.
TEST_F(YoutubeFallback, ARefusedVideoKeepsTheSoulseekCause) {
  // Passed as the last argument. The row then starts with "Não baixada: " and this cause, followed
  // by "; " and the YouTube status with a lower-case first letter.
  const std::string soulseek = "arquivo do Soulseek recusado: o arquivo chegou vazio";
  const struct {
    const char* title;
    const char* metadata;
    YtDlpStandin::Audio audio;
    std::string status;
  } cases[] = {
      {"Curto Demais", R"({"title": "x", "duration": 3})", YtDlpStandin::Audio::aac,
       "Não baixada: " + soulseek +
           "; encontrada no YouTube, mas o vídeo dura 0:03, e a faixa, 2:00: não é a faixa."},
      {"Nao e Audio", R"({"title": "x", "duration": 120})", YtDlpStandin::Audio::not_audio,
       "Não baixada: " + soulseek +
           "; encontrada no YouTube, mas não foi possível gerar o MP3: Formato de áudio não "
           "reconhecido: dados inválidos ou corrompidos no áudio"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto t = track(c.title, {"Ninguém"});
    t.duration_ms = 120000;
    ytdlp_.teach("ytsearch1:Ninguém " + std::string(c.title), c.metadata, c.audio);
    // `{}` leaves the argument before the Soulseek cause at its default.
    const auto r = dl::try_youtube_fallback(app_, t, "Ninguém", destination_.path(), {}, soulseek);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->file_path, std::nullopt);
  }
}

TEST_F(YoutubeFallback, AMissingCompanionAnswersNothing) {
  app_.executable_dir_.clear();
  EXPECT_FALSE(dl::try_youtube_fallback(app_, track("T", {"A"}), "A", destination_.path()));
}

}  // namespace
