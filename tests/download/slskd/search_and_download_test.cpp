// Searches and downloads against the slskd stand-in.
#include <gtest/gtest.h>

#include "devservice/slskd/catalogue.h"
#include "download/slskd/slskd_standin_fixture.h"
#include "download/slskd/slskd_state.h"
#include "support/http_double.h"

namespace sl = orvale_app_lib::download::slskd;
using namespace std::chrono_literals;

namespace {

// Transfers end long before the deadline; a file that never comes is given up on soon.
const sl::SoulseekTimings kFast{20ms, 180s, 20ms, 200ms};

}  // namespace

TEST(SlskdSearch, StopsAtTheFirstTextThatFindsAnythingAndStopsOnARefusal) {
  orvale_test::SlskdStandin daemon;
  sl::SlskdState state;
  state.replace(sl::SlskdSession{nullptr, daemon.local_connection()});

  const auto found =
      state.search({"Nobody Has This", "Vila Neon Luz da Cidade", "Luz da Cidade"}, kFast);
  ASSERT_TRUE(found.ok()) << found.error().message;
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].username, "vila.neon");
  EXPECT_EQ((*found)[0].bit_rate, 320u);
  EXPECT_EQ((*found)[0].length, 187u);
  // The third text was never searched; every search had an id of our own.
  const auto searches = daemon.get("/api/v0/searches");
  ASSERT_EQ(searches.size(), 2u);
  for (const auto& s : searches) EXPECT_EQ(s["id"].get<std::string>().size(), 36u);

  // slskd refuses a blank text; the texts after it are not tried.
  const auto refused = state.search({"   ", "Luz da Cidade"}, kFast);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Soulseek recusou a pesquisa '   ' (400 Bad Request).");
  EXPECT_EQ(daemon.get("/api/v0/searches").size(), 2u);

  const auto none = state.search({"Nobody Has This"}, kFast);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST(SlskdDownload, ReportsEachWayATransferEnds) {
  orvale_test::SlskdStandin daemon;
  const sl::Connection local = daemon.local_connection();
  orvale_test::TempDir staging;

  const std::string flaky =
      "@@flaky\\Music\\Maré Alta\\Costa Azul\\02 - Maré Alta - Batida do Porto.flac";
  auto errored = local.download("flaky_peer", flaky, 0, staging.path(), kFast);
  ASSERT_FALSE(errored.ok());
  EXPECT_EQ(errored.error().message,
            "Download de '" + flaky + "' de flaky_peer falhou no Soulseek (Completed, Errored).");

  // A file the peer does not share is rejected; a user name with a blank
  // reaches the daemon percent-encoded, and the peer's file arrives.
  auto rejected = local.download("old laptop", "@@mp3s\\nothing.mp3", 10, staging.path(), kFast);
  ASSERT_FALSE(rejected.ok());
  EXPECT_EQ(rejected.error().message,
            "Download de '@@mp3s\\nothing.mp3' de old laptop falhou no Soulseek "
            "(Completed, Rejected).");
  auto spaced = local.download("old laptop", "@@mp3s\\Maré Alta - Noite em Lisboa.mp3", 0,
                               staging.path(), kFast);
  ASSERT_TRUE(spaced.ok()) << spaced.error().message;
  EXPECT_EQ(spaced->file, daemon.downloads() / "@@mp3s" / "Maré Alta - Noite em Lisboa.mp3");

  const std::string slow = "@@slow\\Maré Alta\\Costa Azul\\03 - Maré Alta - Areia Quente.mp3";
  auto stalled = local.download("stalled_peer", slow, 0, staging.path(), {20ms, 200ms, 20ms});
  ASSERT_FALSE(stalled.ok());
  EXPECT_EQ(stalled.error().message,
            "Download de '" + slow + "' de stalled_peer não terminou a tempo no Soulseek.");

  // A remote daemon keeps its files on its host: the staging folder is all
  // that can be searched.
  sl::Connection remote = local;
  remote.downloads_dir.clear();
  const std::string good =
      "@@share\\Musica\\Vila Neon\\Luz da Cidade\\Vila Neon - Luz da Cidade.mp3";
  auto unseen = remote.download("vila.neon", good, 0, staging.path(), kFast);
  ASSERT_FALSE(unseen.ok());
  EXPECT_EQ(unseen.error().message, "O Soulseek reportou o download de '" + good +
                                        "' como concluído, mas o arquivo não foi encontrado em " +
                                        staging.path().string() + ".");

  // A local one: the file below its downloads folder. The unseen download
  // above still holds the name, so slskd stored this one under another; the
  // folder was already there and is not this download's.
  const auto done = local.download("vila.neon", good, 0, staging.path(), kFast);
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(done->file.parent_path(), daemon.downloads() / "Luz da Cidade");
  EXPECT_NE(done->file.filename(), "Vila Neon - Luz da Cidade.mp3");
  EXPECT_TRUE(done->created_folder.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(done->file));

  // In a folder it made itself, the download owns the folder.
  const std::string flac =
      "@@lossless\\Music\\Maré Alta\\Costa Azul\\01 - Maré Alta - Noite em Lisboa.flac";
  const auto own = local.download("costa_azul_fan", flac, 0, staging.path(), kFast);
  ASSERT_TRUE(own.ok()) << own.error().message;
  EXPECT_EQ(own->file, daemon.downloads() / "Costa Azul" / "01 - Maré Alta - Noite em Lisboa.flac");
  EXPECT_EQ(own->created_folder, daemon.downloads() / "Costa Azul");
}

TEST(SlskdDownload, WaitsForTheFileThatSlskdMovesAfterReportingItDone) {
  orvale_test::SlskdStandin daemon(300ms);
  orvale_test::TempDir staging;
  const std::string good =
      "@@share\\Musica\\Vila Neon\\Luz da Cidade\\Vila Neon - Luz da Cidade.mp3";
  // The wait for the file is far longer than the move takes: it ends when the
  // file is there.
  const auto done = daemon.local_connection().download("vila.neon", good, 0, staging.path(),
                                                       {20ms, 60s, 20ms, 60s});
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(done->file, daemon.downloads() / "Luz da Cidade" / "Vila Neon - Luz da Cidade.mp3");
  EXPECT_EQ(done->created_folder, daemon.downloads() / "Luz da Cidade");
}

TEST(SlskdDownload, NeverFollowsALinkBelowTheDownloadsFolder) {
  orvale_test::SlskdStandin daemon;
  orvale_test::TempDir user;
  orvale_test::TempDir staging;
  // The user's own folder, reached through links below the daemon's
  // downloads folder, holds a file of the sought name changed during the
  // transfer.
  const auto users_file = user / "Luz da Cidade" / "Vila Neon - Luz da Cidade.mp3";
  orvale_test::write_text(users_file, "the user's own recording");
  std::filesystem::last_write_time(users_file, std::filesystem::file_time_type::clock::now() + 1h);
  std::filesystem::create_directory_symlink(user.path(), daemon.downloads() / "Musica");
  std::filesystem::create_directory_symlink(user / "Luz da Cidade",
                                            daemon.downloads() / "Luz da Cidade");
  const std::string good =
      "@@share\\Musica\\Vila Neon\\Luz da Cidade\\Vila Neon - Luz da Cidade.mp3";
  const auto done = daemon.local_connection().download("vila.neon", good, 0, staging.path(), kFast);
  // slskd itself wrote through the link; nothing there is taken for the
  // download, so nothing there is removed after it.
  if (done) sl::remove_completed_download(*done);
  EXPECT_FALSE(done.ok());
  EXPECT_EQ(orvale_test::read_text(users_file), "the user's own recording");
}

TEST(SlskdDownload, NoSessionMeansNoRequest) {
  sl::SlskdState state;
  auto none = state.download("u", "f", 1, "/tmp", kFast);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, "O slskd ainda não foi conectado.");
  auto search = state.search({"x"}, kFast);
  ASSERT_FALSE(search.ok());
  EXPECT_EQ(search.error().message, "O slskd ainda não foi conectado.");
}

TEST(SlskdDownload, APeersNameNeverLeadsOutsideTheDownloadsFolder) {
  orvale_test::TempDir base;
  // A daemon that reports any requested file as finished.
  orvale_test::HttpDouble fake;
  std::string requested;
  std::filesystem::path store_at;  // where the daemon writes the file, if anywhere
  fake.server().Post(R"(/api/v0/transfers/downloads/(.*))",
                     [&](const httplib::Request& req, httplib::Response& res) {
                       requested = nlohmann::json::parse(req.body)[0]["filename"];
                       // Files outside the downloads folder, fresh as a download.
                       orvale_test::write_text(base / "victim.mp3", "not a download");
                       orvale_test::write_text(base / "inside" / "victim.mp3", "not either");
                       if (!store_at.empty()) orvale_test::write_text(store_at, "the download");
                       res.status = 201;
                     });
  fake.server().Get(
      R"(/api/v0/transfers/downloads/(.*))", [&](const httplib::Request&, httplib::Response& res) {
        const nlohmann::json user = {
            {"username", "peer"},
            {"directories",
             {{{"files", {{{"filename", requested}, {"state", "Completed, Succeeded"}}}}}}}};
        res.set_content(user.dump(), "application/json");
      });
  fake.start();

  const auto downloads = base / "downloads";
  std::filesystem::create_directories(downloads / "inside");
  auto c = sl::make_connection("127.0.0.1", static_cast<std::uint16_t>(fake.port()), "k");
  c.downloads_dir = downloads;

  for (const char* name : {"@@x\\..\\victim.mp3", "..\\victim.mp3", "x/../../victim.mp3",
                           "@@x\\..\\..\\inside\\victim.mp3"}) {
    auto done = c.download("peer", name, 1, base / "staging", kFast);
    EXPECT_FALSE(done.ok()) << name;
  }
  // slskd refuses such names; a file stored under one anyway is not proved
  // this download's, and stays. A file below a share's root is the
  // download's, and only it would be removed: the folder is not its own.
  store_at = downloads / "victim.mp3";
  auto refused = c.download("peer", "@@x\\..\\victim.mp3", 1, base / "staging", kFast);
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(std::filesystem::exists(store_at));
  store_at = downloads / "victim_638700000000000000.mp3";
  auto done = c.download("peer", "@@abcde\\victim.mp3", 1, base / "staging", kFast);
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(done->file, store_at);
  EXPECT_TRUE(done->created_folder.empty());
  sl::remove_completed_download(*done);
  EXPECT_FALSE(std::filesystem::exists(store_at));
  EXPECT_EQ(orvale_test::read_text(downloads / "victim.mp3"), "the download");
  EXPECT_EQ(orvale_test::read_text(base / "victim.mp3"), "not a download");
  EXPECT_EQ(orvale_test::read_text(base / "inside" / "victim.mp3"), "not either");
  EXPECT_TRUE(std::filesystem::is_directory(downloads / "inside"));
}

// Two files in the download's folder may each be the one slskd stored (the
// name and slskd's other name for it, both new, both of the reported size):
// neither is taken, and both stay.
TEST(SlskdDownload, TwoFilesThatMayEachBeTheDownloadAreNeitherTaken) {
  orvale_test::TempDir base;
  const auto downloads = base / "downloads";
  const std::string remote = "@@share\\Album\\Faixa.mp3";
  const auto one = downloads / "Album" / "Faixa.mp3";
  const auto other = downloads / "Album" / "Faixa_638700000000000000.mp3";
  orvale_test::HttpDouble fake;
  fake.server().Post(R"(/api/v0/transfers/downloads/(.*))",
                     [&](const httplib::Request&, httplib::Response& res) {
                       orvale_test::write_text(one, "abcd");
                       orvale_test::write_text(other, "wxyz");
                       res.status = 201;
                     });
  fake.server().Get(R"(/api/v0/transfers/downloads/(.*))",
                    [&](const httplib::Request&, httplib::Response& res) {
                      const nlohmann::json user = {{"username", "peer"},
                                                   {"directories",
                                                    {{{"files",
                                                       {{{"filename", remote},
                                                         {"state", "Completed, Succeeded"},
                                                         {"size", 4},
                                                         {"bytesTransferred", 4}}}}}}}};
                      res.set_content(user.dump(), "application/json");
                    });
  fake.start();
  auto c = sl::make_connection("127.0.0.1", static_cast<std::uint16_t>(fake.port()), "k");
  c.downloads_dir = downloads;
  std::filesystem::create_directories(downloads);

  const auto done = c.download("peer", remote, 4, base / "staging", kFast);
  ASSERT_FALSE(done.ok()) << done->file;
  EXPECT_EQ(done.error().message, "O Soulseek reportou o download de '" + remote +
                                      "' como concluído, mas " + (downloads / "Album").string() +
                                      " tem mais de um arquivo que pode ser o dele; nenhum foi "
                                      "usado.");
  EXPECT_EQ(orvale_test::read_text(one), "abcd");
  EXPECT_EQ(orvale_test::read_text(other), "wxyz");
}

// slskd reports a download done a moment before its file leaves the
// incomplete folder. Meanwhile the folder holds an earlier download of the
// name, or another album's folder holds another track of it: neither is this
// download's, whatever its size and time; its own comes under slskd's other
// name, and is the one taken.
TEST(SlskdDownload, TakesOnlyTheFileOfItsOwnTransferWaitingForItInItsOwnFolder) {
  const std::string north = "@@norte\\Aurora Norte\\Primeiro\\CD1\\01 - Intro.mp3";
  const std::string& own_bytes =
      orvale_slskd_standin::standin_catalogue().find("intro_norte", north)->bytes;
  const std::string& other_bytes =
      orvale_slskd_standin::standin_catalogue()
          .find("intro_sul", "@@sulsul\\Banda Sul\\Segundo\\CD1\\01 - Intro.mp3")
          ->bytes;
  struct Case {
    const char* what;
    std::filesystem::path other;  // below the downloads folder
  };
  const Case cases[] = {
      {"an earlier download in its own folder", "CD1/01 - Intro.mp3"},
      {"another album's track of the name", "Album Y/01 - Intro.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvale_slskd_standin::Scenario late;
    late.move_after_polls = 3;
    orvale_test::SlskdStandin daemon(late);
    orvale_test::TempDir staging;
    const auto other = daemon.downloads() / c.other;
    orvale_test::write_text(other, other_bytes);
    // Fresher than the download itself.
    std::filesystem::last_write_time(other, std::filesystem::file_time_type::clock::now() + 1h);

    const auto done = daemon.local_connection().download("intro_norte", north, 0, staging.path(),
                                                         {20ms, 60s, 20ms, 60s});
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_EQ(done->file.parent_path(), daemon.downloads() / "CD1");
    EXPECT_EQ(orvale_test::read_text(done->file), own_bytes);
    sl::remove_completed_download(*done);
    EXPECT_EQ(orvale_test::read_text(other), other_bytes);
  }
}

TEST(SlskdAnswers, AnEndlessAnswerFailsItsRequestAtTheSizeLimit) {
  orvale_slskd_standin::Scenario endless;
  endless.answers = orvale_slskd_standin::Answers::endless;
  orvale_test::SlskdStandin daemon(endless);
  sl::Connection c = daemon.local_connection();
  c.max_answer_bytes = std::size_t{1} << 20;

  const auto searched = c.search_one("Luz da Cidade", kFast);
  ASSERT_FALSE(searched.ok());
  EXPECT_EQ(searched.error().message,
            "Falha ao obter resultados do Soulseek: a resposta passou do limite de 1 MiB");
  const auto polled = c.transfer_state("vila.neon", "Luz da Cidade.mp3");
  ASSERT_FALSE(polled.ok());
  EXPECT_EQ(polled.error().message,
            "Falha ao consultar transferência no Soulseek: a resposta passou do limite de 1 MiB");
  sl::SlskdState state;
  state.replace(sl::SlskdSession{nullptr, c});
  const auto tested = state.test_connection();
  ASSERT_FALSE(tested.ok());
  EXPECT_EQ(tested.error().message,
            "Não foi possível acessar a API do slskd: a resposta passou do limite de 1 MiB");
}

TEST(SlskdAnswers, ADeeplyNestedDownloadsAnswerIsRefusedNotWalked) {
  orvale_slskd_standin::Scenario deep;
  deep.answers = orvale_slskd_standin::Answers::deep;  // about 9 MB of nested folders
  orvale_test::SlskdStandin daemon(deep);
  const auto polled = daemon.local_connection().transfer_state("deep", "Music\\a.mp3");
  ASSERT_FALSE(polled.ok());
  EXPECT_EQ(polled.error().message,
            "Resposta inesperada do slskd: o JSON passa do limite de 256 níveis de aninhamento");
}
