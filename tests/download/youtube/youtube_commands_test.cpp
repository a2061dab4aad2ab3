// The two commands through the dispatcher's table, with the yt-dlp stand-in
// beside the "executable" for the answers the real yt-dlp cannot give here.
#include "commands/youtube_commands.h"

#include <gtest/gtest.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "commands/command.h"
#include "download/media_fixture.h"
#include "download/youtube/download_best_audio.h"
#include "download/youtube/fetch_metadata.h"
#include "download/youtube_download.h"
#include "platform/process_info.h"
#include "support/command_lookup.h"
#include "support/test_support.h"

namespace cmd = orvale_app_lib::commands;
namespace yt = orvale_app_lib::download::youtube;
namespace fs = std::filesystem;
using Json = cmd::Json;
using orvale_test::command;

namespace {

// Passes the YouTube link check both commands apply, and the tests expect it as the last argument
// of each recorded run.
constexpr const char* kLink = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";

// Splits a recorded call file into the arguments of that run.
std::vector<std::string> read_call(const fs::path& file) {
  return orvale_test::nul_terminated(orvale_test::read_text(file));
}

// Folders named like this process's download folders in the system temporary folder.
std::vector<fs::path> leftover_temp_folders() { return orvale_test::temp_leftovers("orvale-yt-"); }

// Each test gets three fresh folders: one acting as the application's executable folder with
// yt-dlp linked into it, one for the scenario files the linked program reads through
// ORVALE_YTDLP_SCENARIO, and one for destinations.
class YoutubeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The app starts yt-dlp from beside executable_dir_, so this link decides which program the
    // commands run; removing it gives the missing-companion case.
    fs::create_symlink(ORVALE_YTDLP_STANDIN, exe_.path() / "yt-dlp");
    app_.executable_dir_ = exe_.path();
    ::setenv("ORVALE_YTDLP_SCENARIO", scenario_.path().c_str(), 1);
    fs::create_directories(destination());
  }
  // Fails any test that leaves a download folder of this process behind in the temporary folder,
  // including failed runs.
  void TearDown() override { EXPECT_TRUE(leftover_temp_folders().empty()); }

  // Sets the stdout, stderr and exit code for the run named run ("metadata" or "download"). The
  // files stay until overwritten, so later runs in the same test get the last answer.
  void answer(const std::string& run, const std::string& out, const std::string& err = "",
              int code = 0) {
    orvale_test::write_text(scenario_ / (run + ".stdout"), out);
    orvale_test::write_text(scenario_ / (run + ".stderr"), err);
    orvale_test::write_text(scenario_ / (run + ".code"), std::to_string(code));
  }
  // download.audio becomes the download run's output file: a real AAC tone in an ipod-muxed file,
  // or bytes no decoder recognizes so that conversion fails.
  void audio(bool real) {
    if (real)
      orvale_test::write_tone(scenario_ / "download.audio", {"ipod", "aac"});
    else
      orvale_test::write_text(scenario_ / "download.audio", "not audio at all");
  }
  fs::path destination() const { return dest_.path() / "Downloads"; }
  // Collects call-1, call-2 and so on up to the first gap, so the count equals the number of runs
  // made in this test, in order.
  std::vector<fs::path> calls() const {
    std::vector<fs::path> found;
    for (int n = 1; fs::exists(scenario_ / ("call-" + std::to_string(n))); ++n)
      found.push_back(scenario_ / ("call-" + std::to_string(n)));
    return found;
  }
  // Goes through the command table with the object form of request, the same path the dispatcher
  // takes.
  orvale_app_lib::Result<Json> download(const std::string& url, const std::string& folder) {
    return command("download_from_youtube")
        .run(Json{{"request", {{"url", url}, {"destination_folder", folder}}}}, app_);
  }
  orvale_app_lib::Result<Json> quality(const std::string& url) {
    return command("check_youtube_quality").run(Json{{"url", url}}, app_);
  }
  // Returns payloads in emission order and fails the test if any event has another name.
  std::vector<nlohmann::json> progress_events() const {
    std::vector<nlohmann::json> out;
    for (const auto& [name, payload] : app_.events()) {
      EXPECT_EQ(name, "youtube-download-progress");
      out.push_back(payload);
    }
    return out;
  }
  static nlohmann::json event(const char* phase, int current, int total) {
    return {{"phase", phase}, {"current", current}, {"total", total}};
  }

  orvale_test::TempDir exe_;
  orvale_test::TempDir scenario_;
  orvale_test::TempDir dest_;
  orvale_test::FakeAppHandle app_;
};

// The title has surrounding spaces that the result trims, and abr 129.6 is reported as 130 kbps
// with a 192 kbps MP3 planned.
const char* kMetadata =
    R"({"title": " Never Gonna Give You Up ", "uploader": "Rick Astley", "abr": 129.6,)"
    R"( "acodec": "mp4a.40.2", "ext": "m4a"})"
    "\n";

// The payload must serialize as phase, current, total in that order, because dump() is compared as
// text.
TEST_F(YoutubeCommands, BothRunAsTasksAndTheEventKeepsItsKeyOrder) {
  EXPECT_EQ(command("check_youtube_quality").runs, cmd::Runs::task);
  EXPECT_EQ(command("download_from_youtube").runs, cmd::Runs::task);
  EXPECT_EQ(cmd::download_progress_payload_to_json(
                {orvale_app_lib::download::DownloadPhase::downloading, 42, 100})
                .dump(),
            R"({"phase":"downloading","current":42,"total":100})");
}

TEST_F(YoutubeCommands, DownloadRunsBothCommandLinesAndReportsEachStage) {
  // A warning on stderr with exit code 0 does not fail the metadata run.
  answer("metadata", kMetadata, "WARNING: something minor\n");
  answer("download",
         "[youtube] dQw4w9WgXcQ: Downloading webpage\n"
         "[download] Destination: x\n"
         "[download]   0.0% of    3.05MiB at  Unknown B/s ETA Unknown\n"
         "[download]  49.5% of    3.05MiB at    1.21MiB/s ETA 00:01\n"
         "[download]  49.5% of    3.05MiB at    1.21MiB/s ETA 00:01\n"
         "[download]  12.4% of    3.05MiB at    1.21MiB/s ETA 00:03\n"
         "[download]  99.6% of    3.05MiB at    1.21MiB/s ETA 00:00\n"
         "[download] 100% of    3.05MiB in 00:00:02 at 1.40MiB/s\n");
  audio(true);

  auto r = download(kLink, destination().string());
  ASSERT_TRUE(r.ok()) << r.error().message;

  const auto made = calls();
  ASSERT_EQ(made.size(), 2u);
  // The metadata run only dumps JSON for the format choice, which prefers m4a and falls back to
  // any mp4a codec.
  EXPECT_EQ(read_call(made[0]),
            (std::vector<std::string>{"--no-playlist", "--skip-download", "-f",
                                      "bestaudio[ext=m4a]/bestaudio[acodec^=mp4a]", "--dump-json",
                                      kLink}));
  const auto download_args = read_call(made[1]);
  ASSERT_EQ(download_args.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(download_args.begin(), download_args.begin() + 5),
            (std::vector<std::string>{"--no-playlist", "--newline", "-f",
                                      "bestaudio[ext=m4a]/bestaudio[acodec^=mp4a]", "-o"}));
  // The output goes into a fresh orvale-yt-<pid>-… folder in the temporary folder, the naming
  // checked in the temp folder test; TearDown confirms it is gone afterwards.
  const fs::path output = download_args[5];
  EXPECT_EQ(output.filename(), "audio.m4a");
  EXPECT_EQ(output.parent_path().parent_path(), fs::temp_directory_path());
  EXPECT_EQ(output.parent_path().filename().string().rfind(
                "orvale-yt-" + std::to_string(::getpid()) + "-", 0),
            0u);
  EXPECT_EQ(download_args[6], kLink);

  // Each percentage line gives one downloading event with the percent rounded: 0.0→0, 49.5→50
  // twice (repeats are kept), 12.4→12 (a drop is reported as is), 99.6→100, and the final 100%
  // line another 100. Lines without a percentage give nothing. resolving_info comes before these,
  // and converting and done come after.
  EXPECT_EQ(progress_events(), (std::vector<nlohmann::json>{
                                   event("resolving_info", 0, 0), event("downloading", 0, 100),
                                   event("downloading", 50, 100), event("downloading", 50, 100),
                                   event("downloading", 12, 100), event("downloading", 100, 100),
                                   event("downloading", 100, 100), event("converting", 0, 0),
                                   event("done", 100, 100)}));

  // The file name joins the artist and the trimmed title with " - ".
  const fs::path mp3 = destination() / "Rick Astley - Never Gonna Give You Up.mp3";
  EXPECT_EQ(r->dump(), Json({{"file_path", mp3.string()},
                             {"title", "Never Gonna Give You Up"},
                             {"artist", "Rick Astley"},
                             {"mp3_bitrate_kbps", 192}})
                           .dump());
  // Encoded at the planned bit rate and tagged from the metadata.
  TagLib::MPEG::File file(mp3.c_str());
  ASSERT_TRUE(file.isValid());
  // 192 is the planned rate for a 130 kbps source, matching mp3_bitrate_kbps in the result.
  EXPECT_EQ(file.audioProperties()->bitrate(), 192);
  EXPECT_EQ(file.tag()->title().to8Bit(true), "Never Gonna Give You Up");
  EXPECT_EQ(file.tag()->artist().to8Bit(true), "Rick Astley");
}

// The stream plays for 20 s where the video announces 1 s.
TEST_F(YoutubeCommands, AStreamFarLongerThanAnnouncedIsRefused) {
  answer("metadata", R"({"title": "Curto", "uploader": "Canal", "duration": 1.0})");
  answer("download", "[download] 100% of 1MiB\n");
  // A 20 s tone, while the metadata announces 1.0 s.
  orvale_test::write_tone(scenario_ / "download.audio", {"ipod", "aac", 2, 44100, 20.0});

  // Called directly to pass the length bound; with the announced 1.0 s it yields the 0:04 limit
  // named in the message, and the over-long file never reaches the destination.
  auto r = orvale_app_lib::download::download_youtube_as_mp3(
      app_, kLink, destination().string(), [](const auto&) {}, {3, std::chrono::seconds(2)});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message,
            "O áudio baixado dura mais do que o esperado para a faixa (limite de 0:04).");
  EXPECT_TRUE(fs::is_empty(destination()));
}

// The quality check makes only the metadata run and sends no events.
TEST_F(YoutubeCommands, QualityCheckAnswersWhatADownloadWouldGive) {
  answer("metadata", kMetadata);
  auto r = quality(kLink);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->dump(), Json({{"title", "Never Gonna Give You Up"},
                             {"artist", "Rick Astley"},
                             {"source_codec", "mp4a.40.2"},
                             {"source_bitrate_kbps", 130},
                             {"planned_mp3_bitrate_kbps", 192}})
                           .dump());

  // A missing uploader or acodec gives null, and a non-numeric abr gives a null bitrate and the
  // 320 kbps plan.
  answer("metadata", R"({"title": "Só o título", "abr": "alto"})");
  r = quality(kLink);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->dump(), Json({{"title", "Só o título"},
                             {"artist", nullptr},
                             {"source_codec", nullptr},
                             {"source_bitrate_kbps", nullptr},
                             {"planned_mp3_bitrate_kbps", 320}})
                           .dump());
  EXPECT_TRUE(app_.events().empty());
}

// Link and destination checks fail before yt-dlp starts or any event is sent. A link without a
// scheme and a non-YouTube host get the same refusal. An empty path, a regular file and a missing
// folder all get a message that repeats the folder as given.
TEST_F(YoutubeCommands, RefusalsComeBeforeAnyEventOrRun) {
  orvale_test::write_text(dest_ / "a-file", "x");
  const std::string not_youtube = "O link informado não parece ser um link do YouTube.";
  EXPECT_EQ(quality("www.youtube.com/watch?v=x").error().message, not_youtube);
  EXPECT_EQ(download("www.youtube.com/watch?v=x", destination().string()).error().message,
            not_youtube);
  EXPECT_EQ(download("https://vimeo.com/1", destination().string()).error().message, not_youtube);
  for (const auto& folder :
       {std::string(), (dest_ / "a-file").string(), (dest_ / "missing").string()}) {
    EXPECT_EQ(download(kLink, folder).error().message,
              "Pasta de destino não encontrada: " + folder);
  }
  EXPECT_TRUE(app_.events().empty());
  EXPECT_TRUE(calls().empty());
}

// A failed metadata run reports the first non-blank stderr line, even a warning, or a fixed
// unknown-reason text when stderr is empty. With exit code 0, output that is not exactly one JSON
// document (two documents or nothing) fails to parse.
TEST_F(YoutubeCommands, MetadataFailuresAnswerYtDlpsFirstErrorLine) {
  struct Case {
    const char* out;
    const char* err;
    int code;
    const char* message_start;
  } cases[] = {
      {"", "\nWARNING: [youtube] first\nERROR: [youtube] x: Requested format is not available\n\n",
       1, "yt-dlp não conseguiu ler informações desse link: WARNING: [youtube] first"},
      {"", "", 2, "yt-dlp não conseguiu ler informações desse link: motivo desconhecido"},
      {"{\"title\": \"a\"}\n{\"title\": \"b\"}\n", "", 0,
       "Resposta inesperada do yt-dlp: [json.exception.parse_error.101]"},
      {"", "", 0, "Resposta inesperada do yt-dlp: [json.exception.parse_error.101]"},
  };
  for (const auto& c : cases) {
    answer("metadata", c.out, c.err, c.code);
    // Each case makes two calls, one metadata run per command.
    for (const auto& r : {quality(kLink), download(kLink, destination().string())}) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message.rfind(c.message_start, 0), 0u) << r.error().message;
    }
  }
  EXPECT_EQ(calls().size(), 8u);  // no download run after a failed metadata run
}

// A download failure reports the last non-blank stderr line. A non-zero exit fails even when audio
// was written, and exit code 0 fails when no audio file appears.
TEST_F(YoutubeCommands, DownloadFailuresAnswerYtDlpsLastErrorLineAndLeaveNothing) {
  struct Case {
    const char* err;
    int code;
    bool writes_audio;
    const char* line;
  } cases[] = {
      {"WARNING: first\nERROR: unable to download video data: HTTP Error 403\n\n", 1, true,
       "ERROR: unable to download video data: HTTP Error 403"},
      {"", 1, true, "motivo desconhecido"},
      {"WARNING: nothing written\n", 0, false, "WARNING: nothing written"},
      {"", 0, false, "motivo desconhecido"},
  };
  answer("metadata", kMetadata);
  for (const auto& c : cases) {
    // Clears the previous case's audio so that writes_audio alone decides whether an output file
    // exists.
    fs::remove(scenario_ / "download.audio");
    if (c.writes_audio) audio(false);
    answer("download", "[download]  10.0% of 1MiB\n", c.err, c.code);
    auto r = download(kLink, destination().string());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message,
              std::string("Não foi possível baixar o áudio desse vídeo: ") + c.line);
    EXPECT_TRUE(leftover_temp_folders().empty()) << c.line;
  }
  EXPECT_TRUE(fs::is_empty(destination()));
  const auto events = progress_events();
  // The last event is the progress seen before the failure; no converting or done event follows.
  EXPECT_EQ(events.back(), event("downloading", 10, 100));
}

// The conversion error is passed on without the download prefix, after a converting event.
TEST_F(YoutubeCommands, AConversionFailureIsAnsweredUnchangedAndLeavesNothing) {
  answer("metadata", kMetadata);
  answer("download", "");
  audio(false);
  auto r = download(kLink, destination().string());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("Formato de áudio não reconhecido: ", 0), 0u)
      << r.error().message;
  EXPECT_EQ(progress_events().back(), event("converting", 0, 0));
  EXPECT_TRUE(fs::is_empty(destination()));
}

// With the link removed, starting fails: download_best_audio words it as a start failure and the
// commands as a run failure. With no executable folder, preparing yt-dlp fails before any run.
TEST_F(YoutubeCommands, AMissingCompanionIsReportedByTheRunThatMeetsIt) {
  fs::remove(exe_ / "yt-dlp");
  EXPECT_EQ(quality(kLink).error().message.rfind("Falha ao executar o yt-dlp: ", 0), 0u);
  EXPECT_EQ(download(kLink, destination().string())
                .error()
                .message.rfind("Falha ao executar o yt-dlp: ", 0),
            0u);
  auto direct = yt::download_best_audio(app_, kLink, dest_ / "a.m4a", [](double) {});
  EXPECT_EQ(direct.error().message.rfind("Falha ao iniciar o yt-dlp: ", 0), 0u);

  app_.executable_dir_.clear();
  EXPECT_EQ(quality(kLink).error().message.rfind("Não foi possível preparar o yt-dlp: ", 0), 0u);
  direct = yt::download_best_audio(app_, kLink, dest_ / "a.m4a", [](double) {});
  EXPECT_EQ(direct.error().message.rfind("Não foi possível preparar o yt-dlp: ", 0), 0u);
}

TEST_F(YoutubeCommands, AStuckOrEndlessYtDlpIsEndedWithAClearMessage) {
  using namespace std::chrono_literals;
  // silence ends a run that writes nothing for 2 s, metadata_bytes caps the whole JSON answer, and
  // line_bytes caps a single download line. Each case must report its own bound and leave the
  // recorded pid ended.
  yt::YtDlpLimits limits;
  limits.silence = 2s;
  limits.metadata_bytes = 64 * 1024;
  limits.line_bytes = 1024;
  struct Case {
    const char* run;
    std::string out;
    const char* behaviour;  // "hang" or "endless"
    std::string message;
  } cases[] = {
      {"metadata", "", "hang",
       "yt-dlp não conseguiu ler informações desse link: o yt-dlp ficou 2 segundos sem responder "
       "e foi encerrado."},
      {"metadata", kMetadata, "endless",
       "Resposta inesperada do yt-dlp: a resposta passou de 64 KiB e o yt-dlp foi encerrado."},
      {"download", "[download]  10.0% of 1MiB\n", "hang",
       "Não foi possível baixar o áudio desse vídeo: o yt-dlp ficou 2 segundos sem responder e "
       "foi encerrado."},
      {"download", std::string(2048, 'x'), "hang",
       "Não foi possível baixar o áudio desse vídeo: o yt-dlp escreveu uma linha de mais de 1 KiB "
       "e foi encerrado."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Behaviour marker files persist between cases, so all four are removed before a case sets its
    // own.
    for (const char* run : {"metadata", "download"})
      for (const char* b : {"hang", "endless"})
        fs::remove(scenario_ / (std::string(run) + "." + b));
    answer(c.run, c.out);
    // An empty file named run.hang or run.endless selects how the linked program goes on after its
    // output; 2048 bytes with no newline trips the 1 KiB line bound.
    orvale_test::write_text(scenario_ / (std::string(c.run) + "." + c.behaviour), "");
    const std::size_t before = calls().size();
    const auto message =
        std::string(c.run) == "metadata"
            ? yt::fetch_metadata(app_, kLink, limits).error().message
            : yt::download_best_audio(
                  app_, kLink, dest_ / "a.m4a", [](double) {}, std::nullopt, limits)
                  .error()
                  .message;
    EXPECT_EQ(message, c.message);
    ASSERT_EQ(calls().size(), before + 1);
    // Each run records its pid in pid-N, and the loop waits up to 30 s (3000 × 10 ms) for it to
    // end.
    const int pid =
        std::stoi(orvale_test::read_text(scenario_ / ("pid-" + std::to_string(before + 1))));
    for (int i = 0; i < 3000 && orvale_app_lib::platform::running_process(pid); ++i)
      std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(orvale_app_lib::platform::running_process(pid).has_value());
  }
}

// True while a process of the group led by `leader` has not ended.
bool group_alive(int leader) {
  // Scans every numeric /proc entry; zombies don't count because they only await reaping.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid pgrp …"; the name may hold anything.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    int parent = 0, group = 0;
    if (rest >> state >> parent >> group && group == leader && state != 'Z') return true;
  }
  return false;
}

// stall ends a download whose percentage hasn't advanced within its bound, and download_time
// bounds the whole run from the announced length. Either must kill the whole process group,
// including the child the run starts. The 500 ms stall is worded as 1 segundo in the message.
TEST_F(YoutubeCommands, ADownloadThatStopsAdvancingOrOutrunsItsLengthIsEndedWithItsGroup) {
  using namespace std::chrono_literals;
  yt::YtDlpLimits limits;
  limits.silence = 1h;  // never the bound that ends these
  limits.stall = 500ms;
  // With a 200 ms length the first two parts give 600 ms + 2 × 200 ms = 1 s in all; with a 1 h
  // length that total is far beyond stall, so stall ends the first two cases.
  limits.download_time = {600ms, 2, 1h};
  const std::string failed = "Não foi possível baixar o áudio desse vídeo: ";
  struct Case {
    std::string out;
    const char* behaviour;
    std::optional<std::chrono::milliseconds> length;
    std::string cause;
  } cases[] = {
      // The same progress line for ever.
      {"[download]  10.0% of 1MiB at 1.00MiB/s ETA 00:01\n", "endless", 1h,
       "o yt-dlp ficou 1 segundo sem avançar o download e foi encerrado."},
      // Lines, but never a percentage.
      {"[download] Destination: x\n[youtube] Retrying (1/10)...\n", "endless", 1h,
       "o yt-dlp ficou 1 segundo sem avançar o download e foi encerrado."},
      // Advancing for ever: 600 ms plus twice 200 ms in all.
      {"[download]  10.0% of 1MiB\n[download]  10.1% of 1MiB\n", "endless", 200ms,
       "o yt-dlp passou de 1 segundo sem terminar e foi encerrado."},
      // Quiet after one line: the whole time bounds it all the same.
      {"[download]   5.0% of 1MiB\n", "hang", 200ms,
       "o yt-dlp passou de 1 segundo sem terminar e foi encerrado."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    for (const char* b : {"hang", "endless"})
      fs::remove(scenario_ / (std::string("download.") + b));
    answer("download", c.out);
    orvale_test::write_text(scenario_ / (std::string("download.") + c.behaviour), "");
    // download.child makes the run start a child process and record its pid as child-N.
    orvale_test::write_text(scenario_ / "download.child", "");
    const std::size_t before = calls().size();
    auto r = yt::download_best_audio(
        app_, kLink, dest_ / "a.m4a", [](double) {}, c.length, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, failed + c.cause);
    ASSERT_EQ(calls().size(), before + 1);
    const auto n = std::to_string(before + 1);
    const int pid = std::stoi(orvale_test::read_text(scenario_ / ("pid-" + n)));
    const int child = std::stoi(orvale_test::read_text(scenario_ / ("child-" + n)));
    // Killed with its group; only the reaping by the system may still be due.
    for (int i = 0; i < 3000 && group_alive(pid); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(group_alive(pid));
    EXPECT_FALSE(orvale_app_lib::platform::running_process(child).has_value());
  }
}

TEST_F(YoutubeCommands, ASlowDownloadThatKeepsAdvancingIsNotCut) {
  using namespace std::chrono_literals;
  yt::YtDlpLimits limits;
  limits.stall = 3s;
  std::string out;
  for (int i = 1; i <= 40; ++i) {
    char line[64];
    // %5.1f gives lines from "[download]   2.5% of 1MiB" through "[download] 100.0% of 1MiB".
    std::snprintf(line, sizeof line, "[download] %5.1f%% of 1MiB\n", i * 2.5);
    out += line;
  }
  answer("download", out);
  orvale_test::write_text(scenario_ / "download.pace", "0.1");
  audio(true);
  std::vector<double> percents;
  const auto started = std::chrono::steady_clock::now();
  auto r = yt::download_best_audio(
      app_, kLink, dest_ / "a.m4a", [&](double p) { percents.push_back(p); }, 1s, limits);
  ASSERT_TRUE(r.ok()) << r.error().message;
  // Longer in all than the stall bound.
  EXPECT_GT(std::chrono::steady_clock::now() - started, limits.stall);
  // One callback per progress line, none for other output.
  EXPECT_EQ(percents.size(), 40u);
  EXPECT_TRUE(fs::exists(dest_ / "a.m4a"));
}

// request accepts an object, ignoring extra keys, or a two-element array of url then folder;
// reaching the scripted metadata failure shows that parsing succeeded. Other shapes fail with the
// parser's message, prefixed by the argument and command names.
TEST_F(YoutubeCommands, RequestIsAnObjectOrATwoStringArray) {
  answer("metadata", "", "ERROR: stop here\n", 1);
  const std::string stop = "yt-dlp não conseguiu ler informações desse link: ERROR: stop here";
  auto as_array = command("download_from_youtube")
                      .run(Json{{"request", {kLink, destination().string()}}}, app_);
  EXPECT_EQ(as_array.error().message, stop);
  auto extra_key =
      command("download_from_youtube")
          .run(
              Json{
                  {"request",
                   {{"url", kLink}, {"destination_folder", destination().string()}, {"other", 1}}}},
              app_);
  EXPECT_EQ(extra_key.error().message, stop);

  struct Case {
    Json request;
    const char* message;
  } cases[] = {
      {Json{{"url", kLink}}, "missing field `destination_folder`"},
      {Json{{"url", 5}, {"destination_folder", "/tmp"}},
       "invalid type: integer `5`, expected a string at key `url`"},
      {Json::array({kLink}),
       "invalid length 1, expected struct YoutubeDownloadRequest with 2 elements"},
      {Json("text"), "invalid type: string \"text\", expected struct YoutubeDownloadRequest"},
  };
  for (const auto& c : cases) {
    auto r = command("download_from_youtube").run(Json{{"request", c.request}}, app_);
    EXPECT_EQ(
        r.error().message,
        std::string("invalid args `request` for command `download_from_youtube`: ") + c.message);
  }
  // A missing top-level url gets its own wording, which repeats the command name inside the
  // message.
  auto no_url = command("check_youtube_quality").run(Json::object(), app_);
  EXPECT_EQ(no_url.error().message,
            "invalid args `url` for command `check_youtube_quality`: command check_youtube_quality "
            "missing required key url");
}

}  // namespace
