#include "download/try_soulseek.h"

#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <unistd.h>

#include "download/slskd/slskd_standin_fixture.h"

namespace dl = orvale_app_lib::download;
namespace sl = orvale_app_lib::download::slskd;
namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using orvale_app_lib::download::spotify::SpotifyTrack;

namespace {

const sl::SoulseekTimings kFast{20ms, 3s, 20ms, 200ms};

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
  for (const auto& e : stdfs::recursive_directory_iterator(folder)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Staging folders this process left in the temporary folder.
std::vector<stdfs::path> staging_leftovers() {
  return orvale_test::temp_leftovers("orvale-slskd-");
}

std::string tag_of(const stdfs::path& mp3, bool artist) {
  TagLib::FileRef f(mp3.c_str());
  if (f.isNull() || !f.tag()) return "<no tag>";
  return (artist ? f.tag()->artist() : f.tag()->title()).to8Bit(true);
}

class TrySoulseek : public ::testing::Test {
 protected:
  TrySoulseek() { state.replace(sl::SlskdSession{nullptr, daemon.local_connection()}); }

  orvale_test::SlskdStandin daemon;
  sl::SlskdState state;
  orvale_test::TempDir destination;
};

}  // namespace

TEST_F(TrySoulseek, DownloadsTheBestCandidateAndFilesItAsATaggedMp3) {
  const auto t = track("Noite em Lisboa", {"Maré Alta"}, "Costa Azul", 214000);
  const auto result = dl::try_soulseek(destination.path(), "Maré Alta", state, t, kFast);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->title, "Noite em Lisboa");
  EXPECT_EQ(result->artist, "Maré Alta");
  EXPECT_EQ(result->source, dl::TrackSource::soulseek);
  EXPECT_EQ(result->quality_label, "FLAC (sem perdas)");  // beats the 128 kbps copy
  EXPECT_EQ(result->status, "Concluído.");
  EXPECT_EQ(entries(destination.path()),
            std::vector<stdfs::path>{destination / "Maré Alta - Noite em Lisboa.mp3"});
  EXPECT_EQ(result->file_path, (destination / "Maré Alta - Noite em Lisboa.mp3").string());
  EXPECT_EQ(tag_of(*result->file_path, false), "Noite em Lisboa");
  EXPECT_EQ(tag_of(*result->file_path, true), "Maré Alta");

  // The daemon's file and the folder it made for it are gone, and so is the
  // staging folder.
  EXPECT_TRUE(entries(daemon.downloads()).empty());
  EXPECT_TRUE(entries(daemon.incomplete()).empty());
  EXPECT_TRUE(staging_leftovers().empty());
}

TEST_F(TrySoulseek, LeavesOtherDownloadsInTheSameFolderAlone) {
  const stdfs::path other = daemon.downloads() / "Luz da Cidade" / "Someone else's.mp3";
  orvale_test::write_text(other, "another download");
  const auto t = track("Luz da Cidade", {"Vila Neon"}, "Luz da Cidade", 187000);
  const auto result = dl::try_soulseek(destination.path(), "Vila Neon", state, t, kFast);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->quality_label, "MP3 320kbps");
  EXPECT_EQ(tag_of(*result->file_path, false), "Luz da Cidade");
  EXPECT_EQ(entries(daemon.downloads()), (std::vector<stdfs::path>{other.parent_path(), other}));
}

TEST_F(TrySoulseek, ASecondDownloadOfTheSameFileWaitsForItsOwnTransfer) {
  // The daemon still lists the first, finished transfer of that file.
  const auto t = track("Luz da Cidade", {"Vila Neon"}, "", 187000);
  ASSERT_TRUE(dl::try_soulseek(destination.path(), "Vila Neon", state, t, kFast));
  const auto again = dl::try_soulseek(destination.path(), "Vila Neon", state, t, kFast);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->file_path, (destination / "Vila Neon - Luz da Cidade (2).mp3").string());
}

TEST_F(TrySoulseek, AnswersNothingWhenNoGoodCandidateArrives) {
  struct Case {
    const char* what;
    SpotifyTrack track;
    sl::SoulseekTimings timings;
    bool download_requested;
  };
  const Case cases[] = {
      {"only a karaoke version, scoring 0.51",
       track("Sem Fim", {"Vila Neon", "Coro Sul"}, "Horizonte", 305000), kFast, false},
      {"nothing on the network", track("Canção Inexistente", {"Ninguém"}, "Nada", 1000), kFast,
       false},
      {"the transfer errors",
       track("Batida do Porto", {"Maré Alta", "DJ Farol"}, "Costa Azul", 198500), kFast, true},
      {"the transfer never ends",
       track("Areia Quente", {"Maré Alta"}, "Costa Azul", 241000),
       {20ms, 300ms, 20ms},
       true},
  };
  for (const Case& c : cases) {
    const auto before = daemon.get("/api/v0/transfers/downloads").size();
    EXPECT_FALSE(dl::try_soulseek(destination.path(), "Maré Alta", state, c.track, c.timings))
        << c.what;
    EXPECT_EQ(daemon.get("/api/v0/transfers/downloads").size() > before, c.download_requested)
        << c.what;
    EXPECT_TRUE(entries(destination.path()).empty()) << c.what;
    EXPECT_TRUE(staging_leftovers().empty()) << c.what;
  }
  EXPECT_TRUE(entries(daemon.downloads()).empty());
}

TEST_F(TrySoulseek, RefusesAFileThatPlaysFarLongerThanTheTrack) {
  const auto t = track("Onda Infinita", {"Maré Alta"}, "Costa Azul", 4000);
  EXPECT_FALSE(dl::try_soulseek(destination.path(), "Maré Alta", state, t, kFast,
                                {3, std::chrono::seconds(1), std::chrono::hours(1)}));
  EXPECT_TRUE(entries(destination.path()).empty());
  EXPECT_TRUE(entries(daemon.downloads()).empty());
  EXPECT_TRUE(staging_leftovers().empty());
}

TEST(TrySoulseekWithoutSession, AnswersNothing) {
  sl::SlskdState state;
  orvale_test::TempDir destination;
  EXPECT_FALSE(dl::try_soulseek(destination.path(), "A", state, track("T", {"A"}, "", 0), kFast));
  EXPECT_TRUE(staging_leftovers().empty());
}
