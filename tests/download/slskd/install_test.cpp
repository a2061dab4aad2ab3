/*
 * Tests slskd::install against a local release host that serves the file named by
 * ORVALE_SLSKD_STANDIN, or against an HttpDouble with scripted answers. Each test builds a
 * SlskdFixture for the executable's path and the work folder, starts a host, and calls install
 * with a reporter that records phase names. It then checks the error text by prefix, the phases
 * reached, whether the executable exists and that the work folder is empty. A failed install must
 * never leave a binary or work files behind.
 */
#include "download/slskd/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "devservice/release_host/release_host.h"
#include "download/own_temp_folders.h"
#include "http/pooled_client.h"
#include "slskd_fixture.h"
#include "support/http_double.h"

namespace slskd = orvale_app_lib::download::slskd;
namespace rh = orvale_release_host;
using orvale_test::PhaseRecorder;
using orvale_test::SlskdFixture;

// The success path reports the phases downloading then installing, places a byte-identical copy
// and makes exactly three requests to the host.
TEST(SlskdInstall, FreshFolderGetsTheExecutableWithMode0755) {
  SlskdFixture f;
  rh::ReleaseHost host(ORVALE_SLSKD_STANDIN);
  std::string error;
  // Port 0 lets the host pick a free port; base_url then carries that port to install.
  ASSERT_TRUE(host.start(0, error)) << error;
  PhaseRecorder rec;

  // The base URL sends install's release queries to the local host.
  auto r = slskd::install(f.binary(), rec.reporter(), {host.base_url(), ""});
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(rec.phases, (std::vector<std::string>{"downloading", "installing"}));
  struct stat st {};
  ASSERT_EQ(::stat(f.binary().c_str(), &st), 0);
  // Masking with 07777 drops the file-type bits and keeps permissions plus setuid, setgid and
  // sticky, so only an exact 0755 passes.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(orvale_test::read_text(f.binary()), orvale_test::read_text(ORVALE_SLSKD_STANDIN));
  // Metadata, the redirected download and its target.
  EXPECT_EQ(host.requests(), 3);
  // The work folder is emptied on success too, not only on failure.
  EXPECT_TRUE(std::filesystem::is_empty(f.tmp.path()));
  // Nothing else was left in bin/.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.binary().parent_path()), {}), 1);
}

// Each release-host fault must end with its own message, stop at the expected phase, and leave
// neither the executable nor work files.
TEST(SlskdInstall, ReleaseHostFaultsGiveTheirMessageAndLeaveNoWorkFolder) {
  const std::string asset = slskd::asset_name();
  // Small enough for a test to reach, large enough for the real archive.
  const slskd::ReleaseLimits tight{std::size_t{64} << 10, std::size_t{64} << 20};
  // The phases list what was reported before the failure. no_executable fails after the archive
  // arrived, so it also shows installing.
  struct Case {
    rh::Scenario scenario;
    std::string message_start;
    std::vector<std::string> phases;
  } cases[] = {
      {rh::Scenario::missing_asset,
       "Falha ao baixar o slskd: asset '" + asset + "' não encontrado na release 0.26.0.",
       {"downloading"}},
      {rh::Scenario::wrong_digest,
       "Falha ao baixar o slskd: checksum não confere (esperado sha256:",
       {"downloading"}},
      {rh::Scenario::no_executable,
       "Falha ao instalar o slskd: executável não encontrado no pacote baixado.",
       {"downloading", "installing"}},
      {rh::Scenario::endless_metadata,
       "Falha ao baixar o slskd: resposta inesperada do GitHub (a resposta passou do limite de 64 "
       "KiB).",
       {"downloading"}},
      {rh::Scenario::endless_archive,
       "Falha ao baixar o slskd: o pacote passou do limite de 64 MiB.",
       {"downloading"}},
  };
  // A fresh fixture and host per case keep one case's leftovers from hiding another's.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message_start);
    SlskdFixture f;
    rh::ReleaseHost host(ORVALE_SLSKD_STANDIN, c.scenario);
    std::string error;
    ASSERT_TRUE(host.start(0, error)) << error;
    PhaseRecorder rec;
    // The tight limits make the endless scenarios hit a cap: 64 << 10 gives the 64 KiB metadata
    // cap and 64 << 20 the 64 MiB archive cap, as the messages quote.
    auto r = slskd::install(f.binary(), rec.reporter(), {host.base_url(), ""}, tight);
    ASSERT_FALSE(r.ok());
    // rfind(prefix, 0) returns 0 only when the message starts with the prefix, so wrong_digest's
    // trailing digests don't matter.
    EXPECT_EQ(r.error().message.rfind(c.message_start, 0), 0u) << r.error().message;
    EXPECT_EQ(rec.phases, c.phases);
    EXPECT_FALSE(std::filesystem::exists(f.binary()));
    EXPECT_TRUE(std::filesystem::is_empty(f.tmp.path()));
  }
}

// Fetches the metadata and the archive directly to learn both the listed digest and the digest of
// the served bytes, then demands the exact message naming listed first and computed second.
TEST(SlskdInstall, WrongDigestNamesTheListedThenTheComputedDigest) {
  SlskdFixture f;
  rh::ReleaseHost host(ORVALE_SLSKD_STANDIN, rh::Scenario::wrong_digest);
  std::string error;
  ASSERT_TRUE(host.start(0, error)) << error;
  // What the host lists and what it serves.
  orvale_app_lib::http::PooledClient client("");
  orvale_app_lib::http::PooledRequest ask;
  ask.url = host.base_url() + "/repos/slskd/slskd/releases/tags/0.26.0";
  ask.headers = {"User-Agent: test"};
  // The host's release lists the slskd asset first.
  const auto asset = nlohmann::json::parse(client.send(ask).body)["assets"][0];
  ask.url = asset["browser_download_url"];
  // sha256_digest gives the same "sha256:..." form the release lists, so the two strings compare
  // directly.
  const std::string served = slskd::sha256_digest(client.send(ask).body);
  const std::string listed = asset["digest"];
  // Guards the scenario: equal digests would leave nothing to mismatch.
  ASSERT_NE(listed, served);

  // A null reporter is accepted; install runs without phase reports.
  auto r = slskd::install(f.binary(), nullptr, {host.base_url(), ""});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Falha ao baixar o slskd: checksum não confere (esperado " + listed +
                                   ", obtido " + served + ").");
}

// Nothing could tell a tampered archive from the release: it is not fetched.
TEST(SlskdInstall, AnAssetWithoutDigestIsRefusedBeforeItsArchiveIsFetched) {
  SlskdFixture f;
  rh::ReleaseHost host(ORVALE_SLSKD_STANDIN, rh::Scenario::no_digest);
  std::string error;
  ASSERT_TRUE(host.start(0, error)) << error;
  PhaseRecorder rec;
  auto r = slskd::install(f.binary(), rec.reporter(), {host.base_url(), ""});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message,
            "Falha ao baixar o slskd: a release 0.26.0 não informa o checksum SHA-256 do pacote; a "
            "instalação foi cancelada.");
  EXPECT_EQ(rec.phases, std::vector<std::string>{"downloading"});
  // One request means only the metadata was asked for; the archive was never downloaded.
  EXPECT_EQ(host.requests(), 1);
  EXPECT_FALSE(std::filesystem::exists(f.binary()));
  EXPECT_TRUE(std::filesystem::is_empty(f.tmp.path()));
}

// Answers of a releases API that went wrong, and a download that is no zip.
TEST(SlskdInstall, UnexpectedAnswersGiveTheirMessages) {
  // Being static constexpr, the text is usable inside the captureless handler below.
  static constexpr const char* kNotAZip = "this is not a zip archive";
  const std::string asset = slskd::asset_name();
  const std::string not_found =
      "Falha ao baixar o slskd: asset '" + asset + "' não encontrado na release 0.26.0.";
  // The cases are: a 403 with no assets, assets given as an object, and a null URL. They are
  // followed by a non-JSON body, a numeric digest that counts as absent, and a correct digest of
  // bytes that are not a zip.
  struct Case {
    int status;
    std::string metadata;  // "{url}" takes the download's address
    std::string message_start;
  } cases[] = {
      {403, R"({"message":"API rate limit exceeded"})", not_found},
      {200, R"({"assets":{"name":")" + asset + R"("}})", not_found},
      {200, R"({"assets":[{"name":")" + asset + R"(","browser_download_url":null}]})",
       "Falha ao baixar o slskd: release sem URL de download."},
      {200, "<html>rate limited</html>",
       "Falha ao baixar o slskd: resposta inesperada do GitHub ("},
      {200, R"({"assets":[{"name":")" + asset + R"(","browser_download_url":"{url}","digest":7}]})",
       "Falha ao baixar o slskd: a release 0.26.0 não informa o checksum SHA-256 do pacote"},
      {200,
       R"({"assets":[{"name":")" + asset + R"(","browser_download_url":"{url}","digest":")" +
           slskd::sha256_digest(kNotAZip) + R"("}]})",
       "Falha ao instalar o slskd: não foi possível extrair o pacote."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.metadata);
    SlskdFixture f;
    orvale_test::HttpDouble host;
    std::string metadata = c.metadata;
    // The handler reads metadata by reference, so the {url} substitution made after start reaches
    // it. It also checks that install sends the User-Agent "orvale".
    host.server().Get("/repos/slskd/slskd/releases/tags/0.26.0",
                      [&](const httplib::Request& req, httplib::Response& res) {
                        EXPECT_EQ(req.get_header_value("User-Agent"), "orvale");
                        res.status = c.status;
                        res.set_content(metadata, "application/json");
                      });
    host.server().Get("/archive.zip", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kNotAZip, "application/zip");
    });
    // The origin and its port are known only once the server has started, hence the substitution
    // afterwards.
    host.start();
    if (auto at = metadata.find("{url}"); at != std::string::npos) {
      // 5 is the length of "{url}".
      metadata.replace(at, 5, host.origin() + "/archive.zip");
    }
    auto r = slskd::install(f.binary(), nullptr, {host.origin(), ""});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message.rfind(c.message_start, 0), 0u) << r.error().message;
    EXPECT_TRUE(std::filesystem::is_empty(f.tmp.path()));
  }
}

// A port with nothing listening makes the connection fail. The message must keep install's prefix
// and carry the client's own text, matched by "onnect" whatever the first letter's case.
TEST(SlskdInstall, NoReleaseHostGivesTheClientsText) {
  SlskdFixture f;
  auto r =
      slskd::install(f.binary(), nullptr,
                     {"http://127.0.0.1:" + std::to_string(orvale_test::free_loopback_port()), ""});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("Falha ao baixar o slskd: ", 0), 0u);
  EXPECT_NE(r.error().message.find("onnect"), std::string::npos) << r.error().message;
}

// A directory occupying the executable's path makes the install step fail. The directory survives,
// nothing else appears beside it, and the work folder is cleared.
TEST(SlskdInstall, AFolderWhereTheExecutableGoesFailsAndLeavesNoPartialFile) {
  SlskdFixture f;
  std::filesystem::create_directories(f.binary());
  rh::ReleaseHost host(ORVALE_SLSKD_STANDIN);
  std::string error;
  ASSERT_TRUE(host.start(0, error)) << error;
  auto r = slskd::install(f.binary(), nullptr, {host.base_url(), ""});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("Falha ao instalar o slskd: ", 0), 0u) << r.error().message;
  EXPECT_TRUE(std::filesystem::is_directory(f.binary()));
  // Counting directory entries: 1 means only the pre-existing directory remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.binary().parent_path()), {}), 1);
  EXPECT_TRUE(std::filesystem::is_empty(f.tmp.path()));
}

TEST(SlskdInstall, TheProgramsEndRemovesTheWorkFolderOfAnInstallUnderWay) {
  SlskdFixture f;
  rh::ReleaseHost host(ORVALE_SLSKD_STANDIN);
  std::string error;
  ASSERT_TRUE(host.start(0, error)) << error;
  // The end comes while the archive sits in the work folder. It closes the
  // process's temporary folders for good, so it comes in a child process,
  // started afresh: the helpers' reaping needs threads a fork lacks.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits 0 only if removal emptied the work folder, install then failed and no
  // executable exists. The stderr lines say which condition broke, and the empty matcher accepts
  // any output.
  EXPECT_EXIT(
      {
        bool removed = false;
        const auto at_install = [&](slskd::ConnectPhase phase, std::string_view) {
          // Only the installing report is acted on, since the archive then sits in the work
          // folder.
          if (phase != slskd::ConnectPhase::installing) return;
          orvale_app_lib::download::OwnTempFolders::process().remove_all();
          removed = std::filesystem::is_empty(f.tmp.path());
        };
        auto r = slskd::install(f.binary(), at_install, {host.base_url(), ""});
        if (!removed) std::fputs("the work folder outlived the end\n", stderr);
        if (r.ok() || std::filesystem::exists(f.binary())) std::fputs("installed\n", stderr);
        std::_Exit(removed && !r.ok() && !std::filesystem::exists(f.binary()) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
