/*
 * Drives try_soulseek against an in-process slskd daemon. The function searches, downloads a
 * candidate, judges the received bytes, and files a tagged MP3 named "Artist - Title.mp3" in the
 * destination. It returns a row and, on a refusal or a failed search, a why_not text. The fixture
 * puts a process-less session on the daemon's local connection into the SlskdState that each call
 * reads. Cases check the chosen quality label, the names and tags, the move to another peer after
 * a refused or failed file with at most three files per track, search failures kept apart from
 * nothing found, cleanup of the daemon's and staging folders, concurrent runs, and a closing
 * program.
 */
#include "download/try_soulseek.h"

#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <unistd.h>

#include <map>
#include <set>
#include <thread>

#include "devservice/slskd/catalogue.h"
#include "devservice/slskd/scenario.h"
#include "download/slskd/slskd_standin_fixture.h"
#include "support/http_double.h"

namespace dl = orvale_app_lib::download;
namespace sl = orvale_app_lib::download::slskd;
namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using orvale_app_lib::download::spotify::SpotifyTrack;

namespace {

// Transfers end long before the deadline; a file that never comes is given up
// on soon.
const sl::SoulseekTimings kFast{20ms, 180s, 20ms, 200ms};

// A file may play three times the track, or a second more when that is longer.
const dl::FinishingOptions kTightMargin = [] {
  dl::FinishingOptions o;
  // The tests below show the limits these values yield: 0:06 for a 3000 ms track and 0:07 for a
  // 4000 ms one.
  o.margin = {3, std::chrono::seconds(1), std::chrono::hours(1)};
  return o;
}();

// Only title, artists, album and duration are set; the id and the optionals keep their defaults.
SpotifyTrack track(std::string title, std::vector<std::string> artists, std::string album,
                   std::uint64_t ms) {
  SpotifyTrack t;
  t.title = std::move(title);
  t.artists = std::move(artists);
  t.album = std::move(album);
  t.duration_ms = ms;
  return t;
}

std::vector<stdfs::path> entries(const stdfs::path& folder) {
  std::vector<stdfs::path> out;
  // The folder must exist for the iterator; a missing one throws rather than yielding nothing.
  for (const auto& e : stdfs::recursive_directory_iterator(folder)) out.push_back(e.path());
  // Sorting makes the comparison with expected lists independent of directory order.
  std::sort(out.begin(), out.end());
  return out;
}

// Staging folders this process left in the temporary folder.
std::vector<stdfs::path> staging_leftovers() {
  return orvale_test::temp_leftovers("orvale-slskd-");
}

std::string tag_of(const stdfs::path& mp3, bool artist) {
  TagLib::FileRef f(mp3.c_str());
  // Returns "<no tag>" when TagLib cannot open the file or it has no tag; to8Bit(true) gives
  // UTF-8.
  if (f.isNull() || !f.tag()) return "<no tag>";
  return (artist ? f.tag()->artist() : f.tag()->title()).to8Bit(true);
}

class TrySoulseek : public ::testing::Test {
 protected:
  // Each test gets a fresh daemon and a session whose first member is nullptr, so try_soulseek
  // reaches the daemon only through its connection.
  TrySoulseek() { state.replace(sl::SlskdSession{nullptr, daemon.local_connection()}); }

  orvale_test::SlskdStandin daemon;
  sl::SlskdState state;
  orvale_test::TempDir destination;
};

}  // namespace

TEST_F(TrySoulseek, DownloadsTheBestCandidateAndFilesItAsATaggedMp3) {
  const auto t = track("Noite em Lisboa", {"Maré Alta"}, "Costa Azul", 214000);
  // The artist passed in, "Maré Alta", is the one used in the file name and the artist tag.
  const auto result = dl::try_soulseek(destination.path(), "Maré Alta", state, t, kFast).row;
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->title, "Noite em Lisboa");
  EXPECT_EQ(result->artist, "Maré Alta");
  EXPECT_EQ(result->source, dl::TrackSource::soulseek);
  EXPECT_EQ(result->quality_label,
            "FLAC (sem perdas)");  // beats the 128 kbps copy
  EXPECT_EQ(result->status, "Concluído.");
  EXPECT_EQ(entries(destination.path()),
            std::vector<stdfs::path>{destination / "Maré Alta - Noite em Lisboa.mp3"});
  EXPECT_EQ(result->file_path, (destination / "Maré Alta - Noite em Lisboa.mp3").string());
  EXPECT_EQ(tag_of(*result->file_path, false), "Noite em Lisboa");
  EXPECT_EQ(tag_of(*result->file_path, true), "Maré Alta");

  // The daemon's file and the folder it made for it are gone, and so is the
  // staging folder.
  EXPECT_TRUE(entries(daemon.downloads()).empty());
  // Neither the finished copy nor the incomplete one is left with the daemon.
  EXPECT_TRUE(entries(daemon.incomplete()).empty());
  EXPECT_TRUE(staging_leftovers().empty());
}

TEST_F(TrySoulseek, LeavesOtherDownloadsInTheSameFolderAlone) {
  // Another download sits in a folder named like the track's album; cleanup must remove only what
  // this attempt fetched.
  const stdfs::path other = daemon.downloads() / "Luz da Cidade" / "Someone else's.mp3";
  orvale_test::write_text(other, "another download");
  const auto t = track("Luz da Cidade", {"Vila Neon"}, "Luz da Cidade", 187000);
  const auto result = dl::try_soulseek(destination.path(), "Vila Neon", state, t, kFast).row;
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->quality_label, "MP3 320kbps");
  EXPECT_EQ(tag_of(*result->file_path, false), "Luz da Cidade");
  // Only the other file and its parent folder remain.
  EXPECT_EQ(entries(daemon.downloads()), (std::vector<stdfs::path>{other.parent_path(), other}));
}

TEST_F(TrySoulseek, ASecondDownloadOfTheSameFileWaitsForItsOwnTransfer) {
  // The daemon still lists the first, finished transfer of that file.
  const auto t = track("Luz da Cidade", {"Vila Neon"}, "", 187000);
  ASSERT_TRUE(dl::try_soulseek(destination.path(), "Vila Neon", state, t, kFast).row);
  const auto again = dl::try_soulseek(destination.path(), "Vila Neon", state, t, kFast).row;
  ASSERT_TRUE(again.has_value());
  // The first MP3 is already in place, so the second is numbered " (2)" instead of overwriting it.
  EXPECT_EQ(again->file_path, (destination / "Vila Neon - Luz da Cidade (2).mp3").string());
}

// Nothing when no file arrives; once one did, a failure is the row's own,
// without a file. Either way nothing is left behind.
TEST_F(TrySoulseek, AFailedStepLeavesNothingAndSaysWhyOnceTheFileArrived) {
  struct Case {
    const char* what;
    SpotifyTrack track;
    sl::SoulseekTimings timings;
    stdfs::path destination;
    // Counted as the new transfer entries the daemon lists, because the daemon is shared across
    // cases.
    std::size_t peers_asked;
    std::string status;  // empty: nothing answered; else its start
  };
  const Case cases[] = {
      {"only a karaoke version, scoring 0.51",
       track("Sem Fim", {"Vila Neon", "Coro Sul"}, "Horizonte", 305000), kFast, destination.path(),
       0, ""},
      {"nothing on the network", track("Canção Inexistente", {"Ninguém"}, "Nada", 1000), kFast,
       destination.path(), 0, ""},
      {"the transfer errors",
       track("Batida do Porto", {"Maré Alta", "DJ Farol"}, "Costa Azul", 198500), kFast,
       destination.path(), 1, "Encontrada no Soulseek, mas o download no Soulseek falhou."},
      {"the transfer stays queued",
       track("Areia Quente", {"Maré Alta"}, "Costa Azul", 241000),
       {20ms, 300ms, 20ms},
       destination.path(),
       1,
       "Encontrada no Soulseek, mas o download no Soulseek não terminou a tempo."},
      {"the transfer never ends",
       track("Caso Interminavel", {"Hostil"}, "", 3000),
       {20ms, 300ms, 20ms},
       destination.path(),
       1,
       "Encontrada no Soulseek, mas o download no Soulseek não terminou a tempo."},
      // Each peer's file arrives, and the next peer is asked after the first.
      {"the destination is gone", track("Caso Honesto", {"Hostil"}, "", 3000), kFast,
       destination / "gone", 2, "Encontrada no Soulseek, mas não foi possível gerar o MP3: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken per case, so earlier cases' transfers are not counted.
    const auto before = daemon.get("/api/v0/transfers/downloads").size();
    const auto r = dl::try_soulseek(c.destination, "Maré Alta", state, c.track, c.timings).row;
    if (c.status.empty()) {
      EXPECT_FALSE(r.has_value());
    } else {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(r->title, c.track.title);
      EXPECT_EQ(r->source, dl::TrackSource::soulseek);
      // A row without a file carries no quality label.
      EXPECT_EQ(r->quality_label, "");
      EXPECT_EQ(r->file_path, std::nullopt);
      EXPECT_EQ(r->status.rfind(c.status, 0), 0u) << r->status;
      EXPECT_FALSE(r->status.ends_with(": ")) << "the cause is named";
    }
    EXPECT_EQ(daemon.get("/api/v0/transfers/downloads").size() - before, c.peers_asked)
        << daemon.get("/api/v0/transfers/downloads").dump() << (r ? r->status : "");
    // Whatever failed, the destination holds nothing and no staging folder is left.
    EXPECT_TRUE(entries(destination.path()).empty());
    EXPECT_TRUE(staging_leftovers().empty());
  }
  // After all cases the daemon's downloads folder is empty too.
  EXPECT_TRUE(entries(daemon.downloads()).empty());
}

TEST_F(TrySoulseek, RefusesAFileThatPlaysFarLongerThanTheTrack) {
  const auto t = track("Onda Infinita", {"Maré Alta"}, "Costa Azul", 4000);
  // With the tight margin, a 4000 ms track's limit is 0:07, and this file plays longer.
  const auto attempt =
      dl::try_soulseek(destination.path(), "Maré Alta", state, t, kFast, kTightMargin);
  const auto& r = attempt.row;
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->file_path, std::nullopt);
  EXPECT_EQ(r->status,
            "Encontrada no Soulseek, mas o arquivo recebido foi "
            "recusado: o áudio baixado dura "
            "mais do que o esperado para a faixa (limite de 0:07).");
  // why_not carries the same cause as the status, but without the "Encontrada…" prefix, the
  // capital letter and the final period.
  EXPECT_EQ(attempt.why_not,
            "arquivo do Soulseek recusado: o áudio baixado "
            "dura mais do que o esperado para a "
            "faixa (limite de 0:07)");
  EXPECT_TRUE(entries(destination.path()).empty());
  EXPECT_TRUE(entries(daemon.downloads()).empty());
  EXPECT_TRUE(staging_leftovers().empty());
}

TEST(TrySoulseekWithoutSession, AnswersNothing) {
  sl::SlskdState state;
  orvale_test::TempDir destination;
  // With no session, there is nothing to search, so no row is returned.
  EXPECT_FALSE(
      dl::try_soulseek(destination.path(), "A", state, track("T", {"A"}, "", 0), kFast).row);
  EXPECT_TRUE(staging_leftovers().empty());
}

// Files judged by their bytes, not by their names or their peers' word: a
// refused one leaves nothing behind and says why; an accepted one is labelled
// from what it holds.
TEST_F(TrySoulseek, JudgesEachFileByWhatItHolds) {
  struct Case {
    const char* title;
    std::string refused;  // the start of why_not; empty: accepted
    std::string label;    // when accepted
  };
  const std::string no = "arquivo do Soulseek recusado: ";
  // Each title picks a catalogue entry whose bytes trip one check. The tight margin makes Caso
  // Eterno's 3000 ms limit 0:06.
  const Case cases[] = {
      {"Caso Camada", no + "o arquivo .mp3 não contém MP3 (há mp2 em contêiner mp3)", ""},
      {"Caso Envelope", no + "o arquivo .mp3 não contém MP3 (há mp3 em contêiner wav)", ""},
      {"Caso Eterno",
       no + "o áudio baixado dura mais do que o esperado para a faixa (limite "
            "de 0:06)",
       ""},
      {"Caso Metade", no + "chegaram só 40750 dos 122252 bytes anunciados", ""},
      {"Caso Excesso", no + "chegaram 122252 bytes, mais que os 121252 anunciados", ""},
      {"Caso Inflado",
       no + "qualidade abaixo da anunciada (128 kbps medidos, 320 kbps "
            "anunciados)",
       ""},
      {"Caso Disfarce", no + "o arquivo .flac não contém FLAC (há mp3 em contêiner mp3)", ""},
      {"Caso Onda", no + "o arquivo .mp3 não contém MP3 (há pcm_s16le em contêiner wav)", ""},
      {"Caso Sem Perdas", no + "o arquivo .mp3 não contém MP3 (há flac em contêiner flac)", ""},
      {"Caso Pagina", no + "formato de áudio não reconhecido: ", ""},
      {"Caso Vazio", no + "o arquivo chegou vazio", ""},
      {"Caso Honesto", "", "MP3 320kbps"},
      {"Caso Enchimento", "", "MP3 320kbps"},
      {"Caso Dois Tags", "", "MP3 320kbps"},
      {"Caso Modesto", "", "MP3 128kbps"},
      // Encoded, and labelled by what it held.
      {"Caso Sem Nome", "", "MP3 320kbps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const auto attempt =
        dl::try_soulseek(destination.path(), "Hostil", state, track(c.title, {"Hostil"}, "", 3000),
                         kFast, kTightMargin);
    ASSERT_TRUE(attempt.row.has_value());
    if (c.refused.empty()) {
      EXPECT_EQ(attempt.row->status, "Concluído.");
      EXPECT_EQ(attempt.row->quality_label, c.label);
      EXPECT_EQ(attempt.why_not, std::nullopt);
      ASSERT_TRUE(attempt.row->file_path);
      EXPECT_EQ(tag_of(*attempt.row->file_path, false), c.title);
      // The accepted MP3 is removed so the next case's empty-destination check holds.
      stdfs::remove(*attempt.row->file_path);
    } else {
      if (!attempt.why_not) {
        ADD_FAILURE() << "accepted as " << attempt.row->quality_label;
        // Skips the checks that dereference why_not when the file was wrongly accepted.
        continue;
      }
      EXPECT_EQ(attempt.why_not->rfind(c.refused, 0), 0u) << *attempt.why_not;
      EXPECT_EQ(attempt.row->file_path, std::nullopt);
      EXPECT_EQ(attempt.row->quality_label, "");
      EXPECT_EQ(attempt.row->status.rfind("Encontrada no Soulseek, mas o arquivo recebido foi "
                                          "recusado: ",
                                          0),
                0u)
          << attempt.row->status;
    }
    EXPECT_TRUE(entries(destination.path()).empty());
    EXPECT_TRUE(entries(daemon.downloads()).empty());
    EXPECT_TRUE(staging_leftovers().empty());
  }
}

TEST_F(TrySoulseek, AfterARefusedFileTriesAnotherPeer) {
  const struct {
    const char* title;
    std::uint64_t ms;
    // The peers newly asked for that track, sorted by name because the daemon's list order is not
    // relied on.
    std::vector<std::string> asked;  // in name order
  } cases[] = {
      {"Caso Segunda Chance", 3000, {"honesto_depois", "hostil_primeiro"}},
      // A third of the track, as announced by the first peer's whole length.
      {"Caso Curto", 9000, {"honesto_inteiro", "hostil_curto"}},
  };
  // Holds the users seen in earlier cases, since this test's daemon is shared across them.
  std::set<std::string> before;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const auto attempt = dl::try_soulseek(destination.path(), "Hostil", state,
                                          track(c.title, {"Hostil"}, "", c.ms), kFast);
    ASSERT_TRUE(attempt.row.has_value());
    EXPECT_EQ(attempt.row->status, "Concluído.");
    EXPECT_EQ(attempt.row->quality_label, "MP3 320kbps");
    EXPECT_EQ(attempt.row->file_path,
              (destination / ("Hostil - " + std::string(c.title) + ".mp3")).string());
    std::vector<std::string> asked;
    for (const auto& user : daemon.get("/api/v0/transfers/downloads")) {
      const std::string name = user["username"];
      if (!before.contains(name)) asked.push_back(name);
    }
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, c.asked);
    before.insert(asked.begin(), asked.end());
    EXPECT_TRUE(entries(daemon.downloads()).empty());
  }
}

// The file is whole under its name when the drive fails to confirm it: the
// track is finished, with a warning, and trying again would only copy it.
TEST_F(TrySoulseek, AFlushThatFailsAfterThePlacingIsAWarning) {
  dl::FinishingOptions finishing;
  std::vector<stdfs::path> flushed;
  // The flush hook records each path it is given and then fails with EIO, after the file is
  // already in place.
  finishing.flush = [&flushed](const stdfs::path& placed) -> orvale_app_lib::Result<void> {
    flushed.push_back(placed);
    return orvale_app_lib::AppError::from_errno(EIO);
  };
  const auto attempt =
      dl::try_soulseek(destination.path(), "Vila Neon", state,
                       track("Luz da Cidade", {"Vila Neon"}, "", 187000), kFast, finishing);
  ASSERT_TRUE(attempt.row.has_value());
  const stdfs::path placed = destination / "Vila Neon - Luz da Cidade.mp3";
  EXPECT_EQ(attempt.row->file_path, placed.string());
  // Flush ran once, on the final path, and the tagged file stays there.
  EXPECT_EQ(flushed, std::vector<stdfs::path>{placed});
  EXPECT_EQ(attempt.row->status.rfind("Concluído, com um aviso: o MP3 foi salvo, mas a unidade não "
                                      "confirmou a gravação (",
                                      0),
            0u)
      << attempt.row->status;
  EXPECT_EQ(tag_of(placed, false), "Luz da Cidade");
}

namespace {

// The users the daemon holds downloads of, with how many each.
std::map<std::string, std::size_t> downloads_by_user(const orvale_test::SlskdStandin& daemon) {
  std::map<std::string, std::size_t> users;
  // Sums the files across each user's directories; a std::map keeps the result ordered for
  // comparison.
  for (const auto& user : daemon.get("/api/v0/transfers/downloads"))
    for (const auto& directory : user["directories"])
      users[user["username"]] += directory["files"].size();
  return users;
}

}  // namespace

// A peer whose file was refused is not asked again, whatever else it shares;
// and a track fetches three files at most.
TEST_F(TrySoulseek, AsksEachPeerOnceAndFetchesThreeFilesAtMost) {
  struct Case {
    const char* title;
    std::map<std::string, std::size_t> asked;
    std::string status;
  };
  const Case cases[] = {
      {"Caso Repetido", {{"mentira_dupla", 1}, {"honesto_tarde", 1}}, "Concluído."},
      {"Caso Quatro Mentiras",
       {{"mentira_1", 1}, {"mentira_2", 1}, {"mentira_3", 1}},
       "Encontrada no Soulseek, mas o arquivo recebido foi recusado: "},
      // A transfer that brought no file counts too: the fifth peer, honest,
      // is never asked.
      {"Caso Quatro Falhas",
       {{"falha_1", 1}, {"falha_2", 1}, {"falha_3", 1}},
       "Encontrada no Soulseek, mas o download no Soulseek falhou."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Each case gets its own daemon and state, so the per-user counts cover only that case.
    orvale_test::SlskdStandin own_daemon;
    sl::SlskdState own_state;
    own_state.replace(sl::SlskdSession{nullptr, own_daemon.local_connection()});
    const auto attempt = dl::try_soulseek(destination.path(), "Hostil", own_state,
                                          track(c.title, {"Hostil"}, "", 3000), kFast);
    ASSERT_TRUE(attempt.row.has_value());
    EXPECT_EQ(attempt.row->status.rfind(c.status, 0), 0u) << attempt.row->status;
    EXPECT_EQ(downloads_by_user(own_daemon), c.asked);
  }
}

TEST_F(TrySoulseek, AfterAFailedTransferTriesAnotherPeer) {
  const auto attempt = dl::try_soulseek(destination.path(), "Hostil", state,
                                        track("Caso Outra Vez", {"Hostil"}, "", 3000), kFast);
  ASSERT_TRUE(attempt.row.has_value());
  EXPECT_EQ(attempt.row->status, "Concluído.");
  EXPECT_EQ(attempt.row->file_path, (destination / "Hostil - Caso Outra Vez.mp3").string());
  // The peer whose transfer failed is asked once, then one other peer delivers.
  EXPECT_EQ(downloads_by_user(daemon),
            (std::map<std::string, std::size_t>{{"falha_primeiro", 1}, {"honesto_outra", 1}}));
}

// A search that fails is no "não encontrada": the row's source says why, and
// nothing is downloaded.
TEST(TrySoulseekSearch, ASearchThatFailsSaysSo) {
  struct Case {
    const char* what;
    orvale_slskd_standin::Scenario scenario;
    std::string api_key;     // empty: the daemon's own
    // A value of 0 leaves the connection's own max_answer_bytes in place.
    std::size_t max_answer;  // 0: the program's limit
  };
  orvale_slskd_standin::Scenario failing_500;
  failing_500.search_status = 500;
  orvale_slskd_standin::Scenario endless;
  endless.answers = orvale_slskd_standin::Answers::endless;
  const Case cases[] = {
      {"the daemon answers 500", failing_500, "", 0},
      {"the daemon does not take our key", {}, "not-the-key", 0},
      {"the answer passes the limit", endless, "", std::size_t{1} << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvale_test::SlskdStandin daemon(c.scenario);
    sl::Connection connection = daemon.local_connection();
    // The wrong key and the smaller cap are set on a copy of the daemon's connection before it
    // goes into the session.
    if (!c.api_key.empty()) connection.api_key = c.api_key;
    if (c.max_answer) connection.max_answer_bytes = c.max_answer;
    sl::SlskdState state;
    state.replace(sl::SlskdSession{nullptr, connection});
    orvale_test::TempDir destination;
    const auto attempt = dl::try_soulseek(destination.path(), "Vila Neon", state,
                                          track("Luz da Cidade", {"Vila Neon"}, "", 187000), kFast);
    EXPECT_FALSE(attempt.row.has_value());
    // Every failure gives the same why_not text and no row, unlike a search that finds nothing.
    EXPECT_EQ(attempt.why_not, "o Soulseek não respondeu à pesquisa");
    EXPECT_TRUE(entries(destination.path()).empty());
  }
}

// The search starts; its responses come back with some other status than
// slskd's 200, with or without a JSON body: no word on what the network has.
// Only a 200 with no responses is "nothing found".
TEST(TrySoulseekSearch, OnlyA200WithNoResponsesIsNothingFound) {
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> why_not;
  };
  const std::optional<std::string> failed = "o Soulseek não respondeu à pesquisa";
  const Case cases[] = {
      {200, "[]", std::nullopt},
      {500, "[]", failed},
      {500, "", failed},
      {404, "[]", failed},
      {404, "", failed},
      {429, "[]", failed},
      {429, "Only one concurrent operation is permitted.", failed},
      {401, "[]", failed},
      {401, "", failed},
      {503, "[]", failed},
      {503, "<html>Service Unavailable</html>", failed},
      {204, "[]", failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    orvale_test::HttpDouble fake;
    std::size_t searches = 0;
    // Starting a search always succeeds with {}; the counter shows how many search texts were
    // tried.
    fake.server().Post("/api/v0/searches", [&](const httplib::Request&, httplib::Response& res) {
      ++searches;
      res.set_content("{}", "application/json");
    });
    // Every responses poll returns the case's status and body, whatever the search id.
    fake.server().Get(R"(/api/v0/searches/([^/]+)/responses)",
                      [&](const httplib::Request&, httplib::Response& res) {
                        res.status = c.status;
                        res.set_content(c.body, "application/json; charset=utf-8");
                      });
    fake.start();
    sl::SlskdState state;
    // A session on the local server's port with the key "k" and no process.
    state.replace(sl::SlskdSession{
        nullptr, sl::make_connection("127.0.0.1", static_cast<std::uint16_t>(fake.port()), "k")});
    orvale_test::TempDir destination;
    const auto attempt = dl::try_soulseek(destination.path(), "Vila Neon", state,
                                          track("Luz da Cidade", {"Vila Neon"}, "", 187000), kFast);
    EXPECT_FALSE(attempt.row.has_value());
    // Only 200 with "[]" gives nullopt. Any other status, 204 included, counts as a failed search,
    // whatever the body.
    EXPECT_EQ(attempt.why_not, c.why_not);
    // A failed search ends the search: the later texts are not tried.
    EXPECT_EQ(searches, c.why_not ? 1u : 2u);
  }
}

namespace {

// The bytes the stand-in's peer shares under that name.
const std::string& shared_bytes(const std::string& user, const std::string& filename) {
  // Looks the file up in the catalogue by user and filename and returns its shared bytes.
  return orvale_slskd_standin::standin_catalogue().find(user, filename)->bytes;
}

}  // namespace

// Two peers' files of one name land in one slskd folder: the two tracks take
// turns, and each keeps its own peer's audio.
TEST_F(TrySoulseek, TwoTracksWhoseFilesShareANameInOneFolderEachGetTheirOwn) {
  // The two paths differ in their folders but end in the same file name, "01 - Intro.mp3".
  const std::string north = "@@norte\\Aurora Norte\\Primeiro\\CD1\\01 - Intro.mp3";
  const std::string south = "@@sulsul\\Banda Sul\\Segundo\\CD1\\01 - Intro.mp3";
  // Same size but different bytes, so only a content check can tell which peer's audio ended up in
  // which MP3.
  ASSERT_EQ(shared_bytes("intro_norte", north).size(), shared_bytes("intro_sul", south).size());
  ASSERT_NE(shared_bytes("intro_norte", north), shared_bytes("intro_sul", south));

  std::optional<dl::ResolvedTrackResult> rows[2];
  // The second track runs on another thread against the same state and destination at the same
  // time.
  std::thread other([&] {
    rows[1] = dl::try_soulseek(destination.path(), "Banda Sul", state,
                               track("Intro", {"Banda Sul"}, "Segundo", 3000), kFast)
                  .row;
  });
  rows[0] = dl::try_soulseek(destination.path(), "Aurora Norte", state,
                             track("Intro", {"Aurora Norte"}, "Primeiro", 3000), kFast)
                .row;
  other.join();

  // Pairs each row index with the user and file whose bytes must appear in that row's MP3.
  const std::pair<std::string, std::string> own[] = {{"intro_norte", north}, {"intro_sul", south}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(own[i].first);
    ASSERT_TRUE(rows[i].has_value());
    EXPECT_EQ(rows[i]->status, "Concluído.");
    ASSERT_TRUE(rows[i]->file_path);
    // Copied as it came, behind the tag written for the track.
    EXPECT_NE(
        orvale_test::read_text(*rows[i]->file_path).find(shared_bytes(own[i].first, own[i].second)),
        std::string::npos);
  }
  // One after the other: the second was requested once the first had ended.
  std::vector<std::pair<std::string, std::string>> spans;  // requested, ended
  for (const auto& user : daemon.get("/api/v0/transfers/downloads"))
    for (const auto& directory : user["directories"])
      for (const auto& file : directory["files"])
        spans.emplace_back(file["requestedAt"], file.value("endedAt", std::string("~")));
  ASSERT_EQ(spans.size(), 2u);
  std::sort(spans.begin(), spans.end());
  // After sorting by request time, the later request must come no earlier than the first
  // transfer's end.
  EXPECT_GE(spans[1].first, spans[0].second);
  // Only folders may remain in the daemon's downloads, not files.
  for (const auto& left : entries(daemon.downloads()))
    EXPECT_TRUE(stdfs::is_directory(left)) << left;
}

// The program's close waits for a Soulseek file's finishing to give up, its
// check included: the daemon's copy and its note are gone when it ends.
TEST_F(TrySoulseek, AClosingProgramLeavesNoNoteOfTheFileBeingFinished) {
  orvale_test::TempDir records;
  dl::FinishingControl control;
  // The control writes a record into this folder while a file is being finished.
  control.keep_records_in(records.path());
  dl::FinishingOptions options;
  options.control = &control;
  const auto t = track("Noite em Lisboa", {"Maré Alta"}, "Costa Azul", 214000);
  std::optional<dl::ResolvedTrackResult> row;
  std::thread finishing([&] {
    row = dl::try_soulseek(destination.path(), "Maré Alta", state, t, kFast, options).row;
  });
  const auto noted = [&] {
    for (const auto& e : stdfs::directory_iterator(records.path()))
      if (!e.path().filename().string().starts_with(".")) return true;
    return false;
  };
  while (!noted()) std::this_thread::sleep_for(1ms);

  // Must return true within two minutes; by then the note and the daemon's copy are gone.
  EXPECT_TRUE(control.stop_and_wait(std::chrono::minutes(2)));
  EXPECT_TRUE(stdfs::is_empty(records.path()));
  EXPECT_TRUE(entries(daemon.downloads()).empty());
  finishing.join();
  ASSERT_TRUE(row.has_value());
  // The finishing gave up, so no file is placed and the destination stays empty.
  EXPECT_EQ(row->file_path, std::nullopt);
  EXPECT_TRUE(entries(destination.path()).empty());
}
