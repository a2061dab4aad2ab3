// The runner against the real yt-dlp: a DASH presentation served on loopback
// holds a video-only and an audio-only AAC representation.
#include <gtest/gtest.h>

#include <vector>

#include "download/finishing/finish.h"
#include "download/youtube/dash_fixture.h"
#include "download/youtube/download_best_audio.h"
#include "download/youtube/fetch_metadata.h"
#include "support/http_double.h"
#include "support/test_support.h"

namespace yt = orvale_app_lib::download::youtube;
namespace fs = std::filesystem;

namespace {

class RealYtDlp : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(media_.path() / "site");
    fs::create_directories(media_.path() / "out");
    orvale_test::write_dash(media_.path() / "site" / "aula.mpd", 3);
    http_.server().set_mount_point("/", (media_.path() / "site").string());
    http_.server().set_file_extension_and_mimetype_mapping("mpd", "application/dash+xml");
    http_.start();
    fs::create_symlink(ORVALE_YT_DLP_PROGRAM, exe_.path() / "yt-dlp");
    app_.executable_dir_ = exe_.path();
  }
  std::string manifest_url() const { return http_.origin() + "/aula.mpd"; }

  orvale_test::TempDir media_;
  orvale_test::TempDir exe_;
  orvale_test::HttpDouble http_;
  orvale_test::FakeAppHandle app_;
};

TEST_F(RealYtDlp, ReadsTheAudioOnlyStreamsMetadata) {
  auto m = yt::fetch_metadata(app_, manifest_url());
  ASSERT_TRUE(m.ok()) << m.error().message;
  EXPECT_EQ(m->title, "aula");
  EXPECT_EQ(m->acodec, "mp4a.40.2");
  ASSERT_TRUE(m->abr.has_value());
  EXPECT_NEAR(*m->abr, 128, 8);
}

TEST_F(RealYtDlp, DownloadsTheAudioOnlyStreamWithProgress) {
  const auto out = media_.path() / "out" / "audio.m4a";
  std::vector<double> percents;
  auto r =
      yt::download_best_audio(app_, manifest_url(), out, [&](double p) { percents.push_back(p); });
  ASSERT_TRUE(r.ok()) << r.error().message;
  // The audio-only representation, not the video.
  EXPECT_EQ(orvale_test::stream_codecs(out), std::vector<std::string>{"aac"});
  ASSERT_FALSE(percents.empty());
  for (double p : percents) EXPECT_TRUE(p >= 0 && p <= 100) << p;
  EXPECT_EQ(percents.back(), 100.0);
  // Nothing but the output: the caller owns the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
  // yt-dlp leaves DASH's fragmented m4a as it is without ffmpeg; it still finishes.
  auto mp3 =
      orvale_app_lib::download::convert_to_mp3(out, media_.path(), std::nullopt, "aula", 128);
  ASSERT_TRUE(mp3.ok()) << mp3.error().message;
  EXPECT_EQ(mp3->filename(), "Artista desconhecido - aula.mp3");
}

}  // namespace
