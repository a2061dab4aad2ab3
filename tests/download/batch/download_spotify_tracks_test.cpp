// The batch download against the slskd stand-in (in this process) and the
// yt-dlp stand-in: Soulseek first, YouTube otherwise, a few tracks at a time.
#include "download/download_spotify_tracks.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "commands/slskd_connect_config.h"
#include "devservice/slskd/dotnet_json.h"
#include "download/batch/ytdlp_standin_fixture.h"
#include "download/slskd/slskd_fixture.h"
#include "download/slskd/slskd_standin_fixture.h"

namespace dl = orvale_app_lib::download;
namespace sl = orvale_app_lib::download::slskd;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvale_app_lib::download::spotify::SpotifyTrack;
using orvale_test::YtDlpStandin;

namespace {

SpotifyTrack track(std::string title, std::vector<std::string> artists, std::string album,
                   std::uint64_t ms) {
  SpotifyTrack t;
  t.id = "id-" + title;
  t.title = std::move(title);
  t.artists = std::move(artists);
  t.album = std::move(album);
  t.duration_ms = ms;
  return t;
}

// On the stand-in Soulseek as FLAC.
const SpotifyTrack kOnSoulseek = track("Noite em Lisboa", {"Maré Alta"}, "Costa Azul", 214000);
// Soulseek has only a karaoke version, scoring too low; YouTube has it, as
// long as the stand-in's audio plays.
const SpotifyTrack kOnYoutube = track("Sem Fim", {"Vila Neon", "Coro Sul"}, "Horizonte", 1000);
// Its Soulseek transfer errors, and YouTube finds nothing.
const SpotifyTrack kOnNeither =
    track("Batida do Porto", {"Maré Alta", "DJ Farol"}, "Costa Azul", 198500);
// On neither network.
const SpotifyTrack kNowhere = track("Canção Inexistente", {"Ninguém"}, "Nada", 1000);

constexpr const char* kSemFimVideo =
    R"j({"title": "Sem Fim (Clipe Oficial)", "uploader": "Vila Neon TV", "abr": 129.6,)j"
    R"j( "acodec": "mp4a.40.2"})j";

dl::BatchOptions fast_options(const sl::SecretKeys& keys) {
  dl::BatchOptions o;
  o.soulseek = {20ms, 180s, 20ms};  // the deadline a guard: full-length files on a loaded machine
  o.connect.keys = keys;
  o.connect.readiness = {120s, 50ms};  // a guard: the connect ends at the login
  return o;
}

// Options for a batch that connects to the slskd stand-in installed in `f`.
dl::BatchOptions local_daemon_options(orvale_test::SlskdFixture& f) {
  f.configure();
  f.install_standin();
  auto options = fast_options(f.secrets.keys);
  options.connect = f.options();
  return options;
}

// What the batch reported, with the time of each report.
struct Reports {
  std::mutex mu;
  std::vector<dl::SpotifyDownloadProgress> events;
  std::vector<std::string> times;  // as the slskd stand-in writes its times

  std::size_t count() {
    std::lock_guard lock(mu);
    return events.size();
  }
};

dl::SpotifyProgressSender recorder(const std::shared_ptr<Reports>& reports) {
  return [reports](const dl::SpotifyDownloadProgress& p) {
    std::lock_guard lock(reports->mu);
    reports->events.push_back(p);
    reports->times.push_back(orvale_slskd_standin::dotnet_time(std::chrono::system_clock::now()));
  };
}

// Threads of this process right now.
std::size_t thread_count() {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/task")) n += e.is_directory() ? 1 : 0;
  return n;
}

std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

dl::ResolvedTrackResult row(const SpotifyTrack& t, std::string artist, dl::TrackSource source,
                            std::string quality, std::optional<std::string> file,
                            std::string status) {
  return {t.title,         std::move(artist), source, std::move(quality),
          std::move(file), std::move(status)};
}

class BatchDownload : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(orvale_test::temp_leftovers("orvale-slskd-").empty());
    EXPECT_TRUE(orvale_test::temp_leftovers("orvale-yt-fallback-").empty());
  }

  orvale_test::TempDir config_;
  orvale_test::FakeAppHandle app_{config_ / "config"};
  YtDlpStandin ytdlp_{app_};
  orvale_test::TestSecretKeys secrets_;
  orvale_test::TempDir destination_;
  std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
};

TEST_F(BatchDownload, TriesSoulseekThenYoutubeAndAnswersEveryTrackInOrder) {
  orvale_test::SlskdStandin daemon;
  auto state = std::make_shared<sl::SlskdState>();
  state->replace(sl::SlskdSession{nullptr, daemon.local_connection()});
  ytdlp_.teach("ytsearch1:Vila Neon, Coro Sul Sem Fim", kSemFimVideo);

  const auto results = dl::download_spotify_tracks(
      app_, state, {kOnSoulseek, kOnYoutube, kOnNeither}, destination_.path().string(),
      recorder(reports_), fast_options(secrets_.keys));
  ASSERT_TRUE(results.ok()) << results.error().message;

  const fs::path from_soulseek = destination_ / "Maré Alta - Noite em Lisboa.mp3";
  const fs::path from_youtube = destination_ / "Vila Neon, Coro Sul - Sem Fim.mp3";
  EXPECT_EQ(
      *results,
      (std::vector<dl::ResolvedTrackResult>{
          row(kOnSoulseek, "Maré Alta", dl::TrackSource::soulseek, "FLAC (sem perdas)",
              from_soulseek.string(), "Concluído."),
          row(kOnYoutube, "Vila Neon, Coro Sul", dl::TrackSource::youtube, "MP3 192kbps",
              from_youtube.string(), "Concluído (não encontrada no Soulseek; baixada do YouTube)."),
          // Found, and its transfer failed: no "não encontrada".
          row(kOnNeither, "Maré Alta, DJ Farol", dl::TrackSource::soulseek, "", std::nullopt,
              "Encontrada no Soulseek, mas o download no Soulseek falhou."),
      }));

  // Two real MP3s, named and tagged from the tracks (not from the video).
  EXPECT_EQ(files_in(destination_.path()),
            (std::vector<std::string>{from_soulseek.filename(), from_youtube.filename()}));
  for (const auto& [file, title, artist, kbps] :
       {std::tuple{from_soulseek, "Noite em Lisboa", "Maré Alta", 320},
        std::tuple{from_youtube, "Sem Fim", "Vila Neon, Coro Sul", 192}}) {
    TagLib::MPEG::File mp3(file.c_str());
    ASSERT_TRUE(mp3.isValid()) << file;
    EXPECT_EQ(mp3.audioProperties()->bitrate(), kbps) << file;
    EXPECT_EQ(mp3.tag()->title().to8Bit(true), title);
    EXPECT_EQ(mp3.tag()->artist().to8Bit(true), artist);
  }

  // One event per track.
  ASSERT_EQ(reports_->events.size(), 3u);
  // Two tracks finish side by side, so their counts may reach the listener in
  // either order; each count comes once.
  std::vector<std::string> titles;
  std::vector<std::uint32_t> counts;
  for (std::uint32_t i = 0; i < 3; ++i) {
    counts.push_back(reports_->events[i].completed);
    EXPECT_EQ(reports_->events[i].total, 3u);
    titles.push_back(reports_->events[i].current_title);
  }
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 2, 3}));
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Batida do Porto", "Noite em Lisboa", "Sem Fim"}));

  // YouTube was searched for the two tracks Soulseek did not give, and only a
  // video it found was downloaded, into a fallback folder of its own.
  std::vector<std::string> searches;
  for (const auto& call : ytdlp_.calls()) {
    const bool metadata = std::find(call.begin(), call.end(), "--skip-download") != call.end();
    searches.push_back((metadata ? "metadata " : "download ") + call.back());
    if (!metadata) {
      const fs::path output = *(std::find(call.begin(), call.end(), "-o") + 1);
      EXPECT_EQ(output.filename(), "audio.m4a");
      EXPECT_EQ(output.parent_path().filename().string().rfind(
                    "orvale-yt-fallback-" + std::to_string(::getpid()) + "-", 0),
                0u)
          << output;
    }
  }
  std::sort(searches.begin(), searches.end());
  EXPECT_EQ(searches, (std::vector<std::string>{
                          "download ytsearch1:Vila Neon, Coro Sul Sem Fim",
                          "metadata ytsearch1:Maré Alta, DJ Farol Batida do Porto",
                          "metadata ytsearch1:Vila Neon, Coro Sul Sem Fim",
                      }));

  // A track is worked on from its first Soulseek search to its event: never
  // more than two at once, and two did run together.
  const auto searched = daemon.get("/api/v0/searches");
  std::vector<std::pair<std::string, std::string>> spans;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& title = reports_->events[i].current_title;
    std::string first;
    for (const auto& s : searched) {
      const std::string text = s["searchText"];
      const std::string at = s["startedAt"];
      // The stand-in's times share one layout, so their text order is their time order.
      if (text.find(title) != std::string::npos && (first.empty() || at < first)) first = at;
    }
    ASSERT_FALSE(first.empty()) << title;
    spans.emplace_back(first, reports_->times[i]);
  }
  std::size_t most = 0;
  for (const auto& [start, end] : spans) {
    std::size_t running = 0;
    for (const auto& [other_start, other_end] : spans)
      if (other_start <= start && start < other_end) ++running;
    most = std::max(most, running);
  }
  EXPECT_EQ(most, 2u);
}

// A file that Soulseek sent and that was refused is no "não encontrada": the
// YouTube row says what was wrong with it.
TEST_F(BatchDownload, TheYoutubeRowSaysWhySoulseeksFileWasRefused) {
  orvale_test::SlskdStandin daemon;
  auto state = std::make_shared<sl::SlskdState>();
  state->replace(sl::SlskdSession{nullptr, daemon.local_connection()});
  const SpotifyTrack refused = track("Caso Camada", {"Hostil"}, "", 3000);
  ytdlp_.teach("ytsearch1:Hostil Caso Camada", kSemFimVideo);

  const auto results =
      dl::download_spotify_tracks(app_, state, {refused}, destination_.path().string(),
                                  recorder(reports_), fast_options(secrets_.keys));
  ASSERT_TRUE(results.ok()) << results.error().message;
  const fs::path from_youtube = destination_ / "Hostil - Caso Camada.mp3";
  EXPECT_EQ(*results,
            (std::vector<dl::ResolvedTrackResult>{row(
                refused, "Hostil", dl::TrackSource::youtube, "MP3 192kbps", from_youtube.string(),
                "Concluído (arquivo do Soulseek recusado: o arquivo .mp3 não contém MP3 "
                "(há mp2 em contêiner mp3); baixada do YouTube).")}));
  EXPECT_EQ(files_in(destination_.path()), std::vector<std::string>{from_youtube.filename()});
}

// A transfer that brought no file is no "não encontrada" either.
TEST_F(BatchDownload, TheYoutubeRowSaysWhySoulseeksTransferBroughtNoFile) {
  orvale_test::SlskdStandin daemon;
  auto state = std::make_shared<sl::SlskdState>();
  state->replace(sl::SlskdSession{nullptr, daemon.local_connection()});
  // Audio as long as the track: the batch holds YouTube's to the track's length.
  ytdlp_.teach("ytsearch1:Maré Alta, DJ Farol Batida do Porto", kSemFimVideo,
               orvale_test::YtDlpStandin::Audio::aac, 198.5);

  const auto results =
      dl::download_spotify_tracks(app_, state, {kOnNeither}, destination_.path().string(),
                                  recorder(reports_), fast_options(secrets_.keys));
  ASSERT_TRUE(results.ok()) << results.error().message;
  const fs::path from_youtube = destination_ / "Maré Alta, DJ Farol - Batida do Porto.mp3";
  EXPECT_EQ(*results, (std::vector<dl::ResolvedTrackResult>{
                          row(kOnNeither, "Maré Alta, DJ Farol", dl::TrackSource::youtube,
                              "MP3 192kbps", from_youtube.string(),
                              "Concluído (o download no Soulseek falhou; baixada do YouTube).")}));
}

// slskd takes one search start and two download requests at a time and
// refuses any past them; each takes a while here, as a busy daemon's may.
// The batch's two tracks at work keep within that: nothing is refused, and
// every track comes from Soulseek.
TEST_F(BatchDownload, SixTracksAgainstSlskdsLimitersAllComeFromSoulseek) {
  orvale_slskd_standin::Scenario slow;
  slow.operation_time = 100ms;
  orvale_test::SlskdStandin daemon(slow);
  auto state = std::make_shared<sl::SlskdState>();
  state->replace(sl::SlskdSession{nullptr, daemon.local_connection()});
  std::vector<SpotifyTrack> tracks;
  for (const char* title :
       {"Caso Honesto", "Caso Modesto", "Caso Enchimento", "Caso Dois Tags", "Caso Sem Nome"})
    tracks.push_back(track(title, {"Hostil"}, "", 3000));
  tracks.push_back(track("Intro", {"Aurora Norte"}, "Primeiro", 3000));
  auto options = fast_options(secrets_.keys);
  options.soulseek.busy_wait = 1ms;

  const auto results = dl::download_spotify_tracks(
      app_, state, tracks, destination_.path().string(), recorder(reports_), options);
  ASSERT_TRUE(results.ok()) << results.error().message;
  ASSERT_EQ(results->size(), 6u);
  for (const auto& r : *results) {
    SCOPED_TRACE(r.title);
    EXPECT_EQ(r.source, dl::TrackSource::soulseek);
    EXPECT_EQ(r.status, "Concluído.");
  }
  EXPECT_EQ(daemon.limiters().search_start.refused(), 0u);
  EXPECT_EQ(daemon.limiters().download_request.refused(), 0u);
  EXPECT_TRUE(ytdlp_.calls().empty());
}

TEST_F(BatchDownload, ATrackThatArrivedButCouldNotBeWrittenSaysSo) {
  orvale_test::SlskdStandin daemon;
  auto state = std::make_shared<sl::SlskdState>();
  state->replace(sl::SlskdSession{nullptr, daemon.local_connection()});
  // Its Soulseek transfer errors; YouTube has it.
  ytdlp_.teach("ytsearch1:Maré Alta, DJ Farol Batida do Porto", R"({"title": "x"})");

  // A folder that no one may write in, root included.
  const std::string read_only = "/proc";
  const auto results =
      dl::download_spotify_tracks(app_, state, {kOnSoulseek, kOnNeither, kNowhere}, read_only,
                                  recorder(reports_), fast_options(secrets_.keys));
  ASSERT_TRUE(results.ok()) << results.error().message;
  ASSERT_EQ(results->size(), 3u);
  // Each source's own failure, the later source's when both found the track;
  // "not found" only for the track that neither had.
  const std::pair<dl::TrackSource, std::string> expected[] = {
      {dl::TrackSource::soulseek, "Encontrada no Soulseek, mas não foi possível gerar o MP3: "},
      {dl::TrackSource::youtube,
       "Não baixada: o download no Soulseek falhou; encontrada no YouTube, mas não foi possível "
       "gerar o MP3: "},
      {dl::TrackSource::not_found, "Não encontrada no Soulseek nem no YouTube."},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& r = (*results)[i];
    SCOPED_TRACE(r.title);
    EXPECT_EQ(r.source, expected[i].first);
    EXPECT_EQ(r.quality_label, "");
    EXPECT_EQ(r.file_path, std::nullopt);
    EXPECT_EQ(r.status.rfind(expected[i].second, 0), 0u) << r.status;
    EXPECT_FALSE(r.status.ends_with(": ")) << "the cause is named";
  }
  EXPECT_EQ(reports_->count(), 3u);
  EXPECT_TRUE(files_in(daemon.downloads()).empty());
}

TEST_F(BatchDownload, ALongBatchHoldsAFewThreadsWhateverItsLength) {
  // Every track is searched on Soulseek and finds nothing; yt-dlp is missing.
  orvale_test::SlskdStandin daemon;
  auto state = std::make_shared<sl::SlskdState>();
  state->replace(sl::SlskdSession{nullptr, daemon.local_connection()});
  app_.executable_dir_.clear();
  auto options = fast_options(secrets_.keys);
  options.soulseek.search_wait = 0ms;

  constexpr std::size_t kTracks = 2000;
  std::vector<SpotifyTrack> tracks;
  for (std::size_t i = 0; i < kTracks; ++i)
    tracks.push_back(track("Faixa " + std::to_string(i), {"Ninguém"}, "", 1000));
  const std::size_t before = thread_count();
  std::atomic<std::size_t> most{0};
  std::atomic<std::size_t> events{0};
  auto sampler = [&](const dl::SpotifyDownloadProgress&) {
    ++events;
    const std::size_t now = thread_count();
    std::size_t seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  };

  const auto results = dl::download_spotify_tracks(app_, state, tracks,
                                                   destination_.path().string(), sampler, options);
  ASSERT_TRUE(results.ok()) << results.error().message;
  ASSERT_EQ(results->size(), kTracks);
  for (std::size_t i = 0; i < kTracks; ++i) {
    EXPECT_EQ((*results)[i].title, tracks[i].title);
    EXPECT_EQ((*results)[i].source, dl::TrackSource::not_found);
  }
  EXPECT_EQ(events.load(), kTracks);
  // The two tracks at work and the pool's spares, not a thread per track. A
  // busy machine lets a track's worker linger a moment after it hands its
  // permit on, so the pool may start a few spares more; a thread per track
  // would be well over a thousand.
  EXPECT_LE(most.load(), before + 32) << "threads before the batch: " << before;
}

TEST_F(BatchDownload, TheAutomaticConnectRunsFirstEvenForNoTracksOrAMissingFolder) {
  struct Case {
    std::vector<SpotifyTrack> tracks;
    std::string folder;
    bool answers;
  };
  for (const Case& c : {Case{{}, destination_.path().string(), true},
                        Case{{kOnYoutube}, (destination_ / "missing").string(), false}}) {
    orvale_test::SlskdFixture f;
    const auto options = local_daemon_options(f);
    auto state = std::make_shared<sl::SlskdState>();

    auto r =
        dl::download_spotify_tracks(f.app, state, c.tracks, c.folder, recorder(reports_), options);
    EXPECT_TRUE(state->daemon_pid().has_value()) << c.folder;
    state->stop();
    if (c.answers) {
      ASSERT_TRUE(r.ok()) << r.error().message;
      EXPECT_TRUE(r->empty());
    } else {
      EXPECT_EQ(r.error().message, "Pasta de destino não encontrada: " + c.folder);
    }
    // That connect reports no steps.
    EXPECT_TRUE(f.app.events().empty());
  }
  EXPECT_EQ(reports_->count(), 0u);
}

TEST_F(BatchDownload, ALocalDaemonThatEndedIsStartedAgainBeforeTheTracks) {
  orvale_test::SlskdFixture f;
  const auto options = local_daemon_options(f);
  auto state = std::make_shared<sl::SlskdState>();
  auto config = orvale_app_lib::commands::build_slskd_connect_config(f.app, f.secrets.keys);
  ASSERT_TRUE(config.ok()) << config.error().message;
  ASSERT_TRUE(state->connect(f.app, *config, nullptr, f.options()).ok());
  const int killed = *state->daemon_pid();
  ASSERT_EQ(::kill(killed, SIGKILL), 0);
  // A guard against a hang, not a measurement.
  for (int i = 0; i < 6000 && !orvale_test::process_gone(killed); ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(orvale_test::process_gone(killed));
  // Seen as it is: nothing connected.
  EXPECT_EQ(state->test_connection().error().message, "O slskd ainda não foi conectado.");

  const auto results = dl::download_spotify_tracks(
      f.app, state, {kOnSoulseek}, destination_.path().string(), recorder(reports_), options);
  ASSERT_TRUE(results.ok()) << results.error().message;
  ASSERT_TRUE(state->daemon_pid().has_value());
  EXPECT_NE(*state->daemon_pid(), killed);
  ASSERT_EQ(results->size(), 1u);
  EXPECT_EQ(results->front().source, dl::TrackSource::soulseek) << results->front().status;
  EXPECT_EQ(files_in(destination_.path()),
            std::vector<std::string>{"Maré Alta - Noite em Lisboa.mp3"});
  state->stop();
}

// A local daemon killed mid-batch: the track whose transfer it took says so,
// and the next track finds it started again.
TEST_F(BatchDownload, ADaemonThatDiesMidBatchIsStartedAgainForTheNextTracks) {
  orvale_test::SlskdFixture f;
  auto options = local_daemon_options(f);
  // The queued transfer waits long enough for the daemon's end, not for its deadline.
  options.soulseek = {20ms, 120s, 20ms};
  auto state = std::make_shared<sl::SlskdState>();
  const SpotifyTrack queued = track("Areia Quente", {"Maré Alta"}, "Costa Azul", 241000);
  const SpotifyTrack later = track("Luz da Cidade", {"Vila Neon"}, "Luz da Cidade", 187000);
  std::optional<int> killed;
  auto sender = [&, reports = reports_](const dl::SpotifyDownloadProgress& p) {
    recorder(reports)(p);
    if (p.current_title != kOnSoulseek.title) return;
    // The third track starts only once this event is out.
    killed = state->daemon_pid();
    ASSERT_TRUE(killed.has_value());
    ASSERT_EQ(::kill(*killed, SIGKILL), 0);
    // A guard against a hang, not a measurement.
    for (int i = 0; i < 6000 && state->session_serves(); ++i) std::this_thread::sleep_for(10ms);
  };

  const auto results = dl::download_spotify_tracks(f.app, state, {queued, kOnSoulseek, later},
                                                   destination_.path().string(), sender, options);
  ASSERT_TRUE(results.ok()) << results.error().message;
  ASSERT_EQ(results->size(), 3u);
  EXPECT_EQ((*results)[0], row(queued, "Maré Alta", dl::TrackSource::soulseek, "", std::nullopt,
                               "Encontrada no Soulseek, mas o slskd parou."));
  EXPECT_EQ((*results)[1].status, "Concluído.");
  EXPECT_EQ((*results)[2].source, dl::TrackSource::soulseek) << (*results)[2].status;
  EXPECT_EQ((*results)[2].status, "Concluído.");
  ASSERT_TRUE(killed.has_value());
  ASSERT_TRUE(state->daemon_pid().has_value());
  EXPECT_NE(*state->daemon_pid(), *killed);
  state->stop();
}

// The daemon ended, and one that refuses the program's key now answers on
// its port (slskd restarted with another key): every row says so, not only
// that the daemon stopped.
TEST_F(BatchDownload, ADaemonThatNoLongerTakesTheKeyIsNamedOnEveryRow) {
  orvale_test::SlskdFixture f;
  const auto options = local_daemon_options(f);
  auto state = std::make_shared<sl::SlskdState>();
  auto config = orvale_app_lib::commands::build_slskd_connect_config(f.app, f.secrets.keys);
  ASSERT_TRUE(config.ok()) << config.error().message;
  const auto connected = state->connect(f.app, *config, nullptr, f.options());
  ASSERT_TRUE(connected.ok()) << connected.error().message;
  const int ended = *state->daemon_pid();
  ASSERT_EQ(::kill(ended, SIGKILL), 0);
  // A guard against a hang, not a measurement.
  for (int i = 0; i < 6000 && !orvale_test::process_gone(ended); ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(orvale_test::process_gone(ended));
  const orvale_test::SlskdStandin restarted({}, f.port, "another-key");

  const SpotifyTrack later = track("Luz da Cidade", {"Vila Neon"}, "Luz da Cidade", 187000);
  const auto results =
      dl::download_spotify_tracks(f.app, state, {kOnSoulseek, later}, destination_.path().string(),
                                  recorder(reports_), options);
  ASSERT_TRUE(results.ok()) << results.error().message;
  ASSERT_EQ(results->size(), 2u);
  for (const auto& r : *results) {
    SCOPED_TRACE(r.title);
    EXPECT_EQ(r.source, dl::TrackSource::not_found);
    EXPECT_EQ(r.status,
              "Não baixada: o slskd não aceita mais a chave da API; não encontrada no YouTube.");
  }
  state->stop();
}

// A daemon that cannot be started again is tried once for the batch, not
// once per later track.
TEST_F(BatchDownload, AFailedRestartIsNotTriedAgainForEveryLaterTrack) {
  orvale_test::SlskdFixture f;
  auto options = local_daemon_options(f);
  auto state = std::make_shared<sl::SlskdState>();
  auto config = orvale_app_lib::commands::build_slskd_connect_config(f.app, f.secrets.keys);
  ASSERT_TRUE(config.ok()) << config.error().message;
  const auto connected = state->connect(f.app, *config, nullptr, f.options());
  ASSERT_TRUE(connected.ok()) << connected.error().message;
  // A start that fails: the executable ends at once, having noted its start.
  options.connect.readiness = {300ms, 20ms};
  const fs::path starts = f.dir / "starts";
  auto end_the_daemon = [&] {
    const auto pid = state->daemon_pid();
    ASSERT_TRUE(pid.has_value());
    ASSERT_EQ(::kill(*pid, SIGKILL), 0);
    // A guard against a hang, not a measurement.
    for (int i = 0; i < 6000 && state->session_serves(); ++i) std::this_thread::sleep_for(10ms);
    fs::remove(f.binary());
    orvale_test::write_text(f.binary(),
                            "#!/bin/sh\necho start >> '" + starts.string() + "'\nexit 1\n");
    ::chmod(f.binary().c_str(), 0755);
  };
  std::mutex mu;
  std::condition_variable cv;
  bool ended = false;
  auto sender = [&, reports = reports_](const dl::SpotifyDownloadProgress& p) {
    recorder(reports)(p);
    // The later tracks start only once the first two events are out: the
    // first ends the daemon, the second waits for that.
    std::unique_lock lock(mu);
    if (p.completed == 1) {
      end_the_daemon();
      ended = true;
      cv.notify_all();
    }
    cv.wait(lock, [&] { return ended; });
  };
  std::vector<SpotifyTrack> tracks;
  for (int i = 0; i < 5; ++i)
    tracks.push_back(track("Canção Inexistente " + std::to_string(i), {"Ninguém"}, "", 1000));

  const auto results = dl::download_spotify_tracks(f.app, state, tracks,
                                                   destination_.path().string(), sender, options);
  ASSERT_TRUE(results.ok()) << results.error().message;
  ASSERT_EQ(results->size(), 5u);
  for (const auto& r : *results) EXPECT_EQ(r.source, dl::TrackSource::not_found) << r.title;
  EXPECT_EQ(orvale_test::read_text(starts), "start\n");
  state->stop();
}

TEST_F(BatchDownload, TheDestinationMustBeAFolder) {
  auto state = std::make_shared<sl::SlskdState>();
  orvale_test::write_text(destination_ / "a-file", "x");
  for (const std::string& folder :
       {std::string(), (destination_ / "missing").string(), (destination_ / "a-file").string()}) {
    auto r = dl::download_spotify_tracks(app_, state, {kOnYoutube}, folder, recorder(reports_),
                                         fast_options(secrets_.keys));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Pasta de destino não encontrada: " + folder);
  }
  EXPECT_EQ(reports_->count(), 0u);
  EXPECT_TRUE(ytdlp_.calls().empty());
}

TEST_F(BatchDownload, AFailedConnectIsDroppedAndTheTracksGoToYoutube) {
  // No Soulseek user is configured: the connect fails, and nothing is searched.
  auto state = std::make_shared<sl::SlskdState>();
  ytdlp_.teach("ytsearch1:Vila Neon, Coro Sul Sem Fim", kSemFimVideo);
  const fs::path link = config_ / "destination-link";
  fs::create_directory_symlink(destination_.path(), link);

  const auto results = dl::download_spotify_tracks(app_, state, {kOnYoutube}, link.string(),
                                                   recorder(reports_), fast_options(secrets_.keys));
  ASSERT_TRUE(results.ok()) << results.error().message;
  ASSERT_EQ(results->size(), 1u);
  EXPECT_EQ(results->front().source, dl::TrackSource::youtube);
  EXPECT_FALSE(state->has_session());
  EXPECT_EQ(files_in(destination_.path()),
            std::vector<std::string>{"Vila Neon, Coro Sul - Sem Fim.mp3"});
}

// A track downloaded again goes beside the first under a number: its row
// names the file it kept.
TEST_F(BatchDownload, ARowNamesTheFileKeptUnderAnotherName) {
  auto state = std::make_shared<sl::SlskdState>();
  ytdlp_.teach("ytsearch1:Vila Neon, Coro Sul Sem Fim", kSemFimVideo);
  const std::string youtube = "Concluído (não encontrada no Soulseek; baixada do YouTube).";
  const std::string expected[] = {
      youtube,
      youtube +
          " Já havia um arquivo \"Vila Neon, Coro Sul - Sem Fim.mp3\" na pasta; este foi "
          "salvo como \"Vila Neon, Coro Sul - Sem Fim (2).mp3\".",
  };
  for (const std::string& status : expected) {
    const auto results =
        dl::download_spotify_tracks(app_, state, {kOnYoutube}, destination_.path().string(),
                                    recorder(reports_), fast_options(secrets_.keys));
    ASSERT_TRUE(results.ok()) << results.error().message;
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ(results->front().status, status);
  }
  EXPECT_EQ(files_in(destination_.path()),
            (std::vector<std::string>{"Vila Neon, Coro Sul - Sem Fim (2).mp3",
                                      "Vila Neon, Coro Sul - Sem Fim.mp3"}));
}

TEST_F(BatchDownload, ADownloadThatNeverAdvancesGivesItsPermitBack) {
  // Two such tracks would hold both permits for ever; the third still runs.
  auto state = std::make_shared<sl::SlskdState>();
  const SpotifyTrack stuck[] = {track("Sempre 37", {"Eco"}, "", 200000),
                                track("Ainda 37", {"Eco"}, "", 200000)};
  for (const auto& t : stuck)
    ytdlp_.teach("ytsearch1:Eco " + t.title, R"({"title": "x", "duration": 200})",
                 YtDlpStandin::Audio::endless);
  ytdlp_.teach("ytsearch1:Vila Neon, Coro Sul Sem Fim", kSemFimVideo);
  auto options = fast_options(secrets_.keys);
  options.ytdlp.stall = 300ms;

  const auto results =
      dl::download_spotify_tracks(app_, state, {stuck[0], stuck[1], kOnYoutube},
                                  destination_.path().string(), recorder(reports_), options);
  ASSERT_TRUE(results.ok()) << results.error().message;
  ASSERT_EQ(results->size(), 3u);
  EXPECT_EQ((*results)[0].source, dl::TrackSource::not_found);
  EXPECT_EQ((*results)[1].source, dl::TrackSource::not_found);
  EXPECT_EQ((*results)[2].source, dl::TrackSource::youtube);
  EXPECT_EQ(reports_->count(), 3u);
  EXPECT_EQ(files_in(destination_.path()),
            std::vector<std::string>{"Vila Neon, Coro Sul - Sem Fim.mp3"});
}

TEST_F(BatchDownload, ATaskThatThrowsFailsTheBatchWhileTheOthersRunToTheirEnd) {
  auto state = std::make_shared<sl::SlskdState>();
  // The first two tracks to finish throw while holding both permits.
  auto sender = [reports = reports_](const dl::SpotifyDownloadProgress& p) {
    recorder(reports)(p);
    if (p.completed <= 2) throw std::runtime_error("boom");
  };
  const auto results = dl::download_spotify_tracks(
      app_, state,
      {kOnSoulseek, kOnYoutube, kOnNeither, track("Quarta Faixa", {"Ninguém"}, "", 1000)},
      destination_.path().string(), sender, fast_options(secrets_.keys));
  ASSERT_FALSE(results.ok());
  EXPECT_EQ(results.error().message, "Falha interna ao baixar faixa: task panicked: boom");

  // Their permits were handed on: the other two still finish and report.
  // A guard against a hang, not a measurement: a loaded machine may take a while.
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (reports_->count() < 4 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(reports_->count(), 4u);
}

}  // namespace
