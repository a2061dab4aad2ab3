#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <filesystem>

#include "library/library_track_payload.h"
#include "support/mp3_fixture.h"
#include "support/test_support.h"

namespace orvale_app_lib::library {
namespace {

TEST(TrackPayload, TagsSizeAndDuration) {
  orvale_test::TempDir dir;
  const auto tagged = (dir / "tagged.mp3").string();
  orvale_test::write_silent_mp3(tagged, "Noite em Lisboa", "Maré Alta", "Costa Azul");
  const auto bare = (dir / "Sem Tag.mp3").string();
  orvale_test::write_silent_mp3(bare);
  const auto not_audio = (dir / "notas.mp3").string();
  orvale_test::write_text(not_audio, "these are not frames");

  const std::vector<std::string> source = {"House", "Clássicos"};
  auto t = build_track_payload(tagged, source);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->path, tagged);
  EXPECT_EQ(t->title, "Noite em Lisboa");
  EXPECT_EQ(t->artist, "Maré Alta");
  EXPECT_EQ(t->album, "Costa Azul");
  EXPECT_EQ(t->duration_secs, 5u);
  EXPECT_EQ(t->source_path, source);
  EXPECT_EQ(t->file_size, std::filesystem::file_size(tagged));

  auto b = build_track_payload(bare, {});
  ASSERT_TRUE(b);
  EXPECT_EQ(b->title, "Sem Tag");
  EXPECT_EQ(b->artist, "Desconhecido");
  EXPECT_EQ(b->album, std::nullopt);
  EXPECT_EQ(b->duration_secs, 5u);

  auto n = build_track_payload(not_audio, {});
  ASSERT_TRUE(n);
  EXPECT_EQ(n->title, "notas");
  EXPECT_EQ(n->artist, "Desconhecido");
  EXPECT_EQ(n->duration_secs, std::nullopt);
  EXPECT_EQ(n->file_size, 20u);

  EXPECT_FALSE(build_track_payload((dir / "gone.mp3").string(), {}));
  EXPECT_FALSE(
      build_track_payload("Volumes/Other/track.mp3", {}));  // Serato form of another volume
}

TEST(TrackPayload, ServiceForm) {
  LibraryTrackPayload p{"/m/a.mp3", "T", "A", std::nullopt, std::nullopt, {"m"}, 7};
  EXPECT_EQ(library_track_to_service(p).dump(),
            R"({"path":"/m/a.mp3","title":"T","artist":"A","album":null,"durationSecs":null,)"
            R"("sourcePath":["m"],"fileSize":7})");
  p.album = "";
  p.duration_secs = 0;
  EXPECT_EQ(library_track_to_service(p)["album"], "");
  EXPECT_EQ(library_track_to_service(p)["durationSecs"], 0);
}

}  // namespace
}  // namespace orvale_app_lib::library
