// The command through the dispatcher's table: its request, its answer and its
// events in the page's form.
#include <gtest/gtest.h>

#include "commands/command.h"
#include "commands/spotify_download_commands.h"
#include "download/batch/ytdlp_standin_fixture.h"
#include "download/slskd/slskd_state.h"
#include "support/command_lookup.h"

namespace cmd = orvale_app_lib::commands;
namespace dl = orvale_app_lib::download;
using Json = cmd::Json;
using orvale_test::command;

namespace {

// Two tracks as the page holds them: one YouTube has, one nobody has.
const Json kTracks = Json::parse(R"([
  {"id": "0StandInTrack000000005", "title": "Sem Fim", "artists": ["Vila Neon", "Coro Sul"],
   "album": "Horizonte", "duration_ms": 1000, "track_number": null, "year": null,
   "isrc": null, "cover_url": null},
  {"id": "x", "title": "Ninguém Tem", "artists": [], "album": "", "duration_ms": 1,
   "track_number": 2, "year": 1999, "isrc": "ZZ", "cover_url": null, "popularity": 3}
])");

// Members are built in declaration order. `app_` needs `config_`'s path and `ytdlp_` needs `app_`,
// so this order must hold. The constructor registers an `SlskdState` with the handle before any
// run.
class SpotifyDownloadCommand : public ::testing::Test {
 protected:
  SpotifyDownloadCommand() { app_.states().manage(std::make_shared<dl::slskd::SlskdState>()); }
  orvale_app_lib::Result<Json> run(const Json& request) {
    // The dispatcher takes its arguments as an object, so the request goes under the key
    // "request".
    return command("download_spotify_tracks").run(Json{{"request", request}}, app_);
  }

  orvale_test::TempDir config_;
  orvale_test::FakeAppHandle app_{config_ / "config"};
  orvale_test::YtDlpStandin ytdlp_{app_};
  orvale_test::TempDir destination_;
};

TEST_F(SpotifyDownloadCommand, AnswersOneRowPerTrackAndOneEventPerFinishedTrack) {
  EXPECT_EQ(command("download_spotify_tracks").runs, cmd::Runs::task);
  // The taught key is "ytsearch1:", then the artists joined by ", ", then a space and the title.
  // The video announces abr 96, yet the row below is labelled "MP3 128kbps".
  ytdlp_.teach("ytsearch1:Vila Neon, Coro Sul Sem Fim", R"({"title": "Sem Fim", "abr": 96})");

  // The request as an object, extra keys skipped, or as a two-element array.
  const auto as_object =
      run(Json{{"tracks", kTracks}, {"destination_folder", destination_.path()}, {"more", 1}});
  // Stops the test before `as_object` is dereferenced as a value.
  ASSERT_TRUE(as_object.ok()) << as_object.error().message;
  // The file is named "<artist text> - <title>.mp3" in the destination.
  const std::string mp3 = (destination_ / "Vila Neon, Coro Sul - Sem Fim.mp3").string();
  // Comparing dumps checks key order as well as values. The second track was never taught. It
  // answers not_found, an empty label and a null file_path. Its empty artist list reads as
  // "Artista desconhecido", and its extra "popularity" key is accepted.
  EXPECT_EQ(
      as_object->dump(),
      Json::array({Json{{"title", "Sem Fim"},
                        {"artist", "Vila Neon, Coro Sul"},
                        {"source", "youtube"},
                        {"quality_label", "MP3 128kbps"},
                        {"file_path", mp3},
                        {"status", "Concluído (não encontrada no Soulseek; baixada do YouTube)."}},
                   Json{{"title", "Ninguém Tem"},
                        {"artist", "Artista desconhecido"},
                        {"source", "not_found"},
                        {"quality_label", ""},
                        {"file_path", nullptr},
                        {"status", "Não encontrada no Soulseek nem no YouTube."}}})
          .dump());
  // There is one event per track, the not-found one included.
  const auto events = app_.events();
  ASSERT_EQ(events.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(events[i].first, "spotify-download-progress");
    // The three keys are completed, total and current_title, as the serializer check below spells
    // out.
    EXPECT_EQ(events[i].second.size(), 3u);
    // `completed` counts up: 1 after the first track, 2 after the second.
    EXPECT_EQ(events[i].second["completed"], i + 1);
    EXPECT_EQ(events[i].second["total"], 2);
  }
  EXPECT_EQ(cmd::spotify_download_progress_to_json({2, 3, "Sem Fim"}).dump(),
            R"({"completed":2,"total":3,"current_title":"Sem Fim"})");

  // The array form is [tracks, destination]. An empty track list answers an empty array.
  const auto as_array = run(Json::array({Json::array(), destination_.path()}));
  ASSERT_TRUE(as_array.ok()) << as_array.error().message;
  EXPECT_EQ(*as_array, Json::array());
}

TEST_F(SpotifyDownloadCommand, ARequestThatDoesNotReadIsRefusedBeforeAnythingRuns) {
  const std::string folder = destination_.path().string();
  Json untitled = kTracks;
  // Only the first track loses its title, which is enough to refuse the whole request.
  untitled[0].erase("title");
  struct Case {
    Json request;
    std::string message;
  } cases[] = {
      {Json{{"destination_folder", folder}}, "missing field `tracks`"},
      {Json{{"tracks", kTracks}}, "missing field `destination_folder`"},
      {Json{{"tracks", kTracks}, {"destination_folder", folder + std::string(1, '\0') + "x"}},
       "invalid value: string \"" + folder +
           "\\u0000x\", expected a path without NUL characters at key `destination_folder`"},
      {Json{{"tracks", "all"}, {"destination_folder", folder}},
       "invalid type: string \"all\", expected a sequence at key `tracks`"},
      {Json{{"tracks", untitled}, {"destination_folder", folder}}, "missing field `title`"},
      {Json::array({kTracks}),
       "invalid length 1, expected struct SpotifyDownloadRequest with 2 elements"},
      {Json(7), "invalid type: integer `7`, expected struct SpotifyDownloadRequest"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.request);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message,
              "invalid args `request` for command `download_spotify_tracks`: " + c.message);
  }
  // A call with no "request" key at all gets a different message from a request that fails to
  // read.
  EXPECT_EQ(command("download_spotify_tracks").run(Json::object(), app_).error().message,
            "invalid args `request` for command `download_spotify_tracks`: command "
            "download_spotify_tracks missing required key request");
  // No progress was sent and yt-dlp never ran, so the refusal came before any work.
  EXPECT_TRUE(app_.events().empty());
  EXPECT_TRUE(ytdlp_.calls().empty());
}

}  // namespace
