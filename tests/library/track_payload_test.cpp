/*
 * Tests build_track_payload, which reads one file's tags, size and duration into a
 * LibraryTrackPayload, and library_track_to_service, which turns that payload into the JSON object
 * an upload sends. The cases are tagged, untagged and non-audio files, a missing file, and a
 * listed path that differs from the file read. A last case is an ID3v2 tag holding no common items
 * next to a filled ID3v1 tag. The first argument is the path sent and the second the file opened.
 */
#include <gtest/gtest.h>
#include <taglib/id3v1tag.h>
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
  auto t = build_track_payload(tagged, tagged, source);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->path, tagged);
  EXPECT_EQ(t->title, "Noite em Lisboa");
  EXPECT_EQ(t->artist, "Maré Alta");
  EXPECT_EQ(t->album, "Costa Azul");
  EXPECT_EQ(t->duration_secs, 5u);
  EXPECT_EQ(t->source_path, source);
  EXPECT_EQ(t->file_size, std::filesystem::file_size(tagged));

  auto b = build_track_payload(bare, bare, {});
  ASSERT_TRUE(b);
  EXPECT_EQ(b->title, "Sem Tag");
  // An untagged file gets its name without extension as title, "Desconhecido" as artist and no
  // album, while its duration still comes from the audio.
  EXPECT_EQ(b->artist, "Desconhecido");
  EXPECT_EQ(b->album, std::nullopt);
  EXPECT_EQ(b->duration_secs, 5u);

  // A file named .mp3 that holds text still yields a payload: only the duration is missing, and
  // the size is the 20 bytes of text written.
  auto n = build_track_payload(not_audio, not_audio, {});
  ASSERT_TRUE(n);
  EXPECT_EQ(n->title, "notas");
  EXPECT_EQ(n->artist, "Desconhecido");
  EXPECT_EQ(n->duration_secs, std::nullopt);
  EXPECT_EQ(n->file_size, 20u);

  const auto gone = (dir / "gone.mp3").string();
  // A file that does not exist yields no payload at all.
  EXPECT_FALSE(build_track_payload(gone, gone, {}));
  // A track listed below its drive's top is read from its file and sent as listed.
  auto listed = build_track_payload("Music/tagged.mp3", tagged, {});
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->path, "Music/tagged.mp3");
  EXPECT_EQ(listed->title, "Noite em Lisboa");
  EXPECT_EQ(listed->file_size, std::filesystem::file_size(tagged));
}

// An MP3 with a leading ID3v2.4 tag that holds only a tempo frame, and a
// trailing ID3v1 tag with a title and an artist. Written by hand: TagLib would
// not save an ID3v2 tag without any of the common items.
void write_tempo_only_id3v2(const std::string& path) {
  orvale_test::write_silent_mp3(path);
  const std::string audio = orvale_test::read_text(path);
  const std::string tempo(
      "\0"
      "120",
      4);  // text encoding, then the text
  std::string frame =
      "TBPM" + std::string("\0\0\0", 3) + char(tempo.size()) + std::string(2, '\0') + tempo;
  // Tag header: "ID3", major version 4, revision 0, flags 0, then four size bytes. Index 9 is the
  // last of them; sync-safe bytes carry 7 bits, so one byte holds the 14-byte frame.
  std::string id3v2 = "ID3" + std::string("\x04\0\0\0\0\0", 6) + frame;
  id3v2[9] = static_cast<char>(frame.size());  // the tag size, sync-safe
  // ID3v1 is a fixed 128-byte block starting with "TAG", with a 30-byte title at offset 3 and a
  // 30-byte artist at offset 33, padded with zeros.
  std::string id3v1(128, '\0');
  id3v1.replace(0, 3, "TAG");
  id3v1.replace(3, 8, "V1 Title");
  id3v1.replace(33, 9, "V1 Artist");
  id3v1[127] = '\xFF';  // no genre
  orvale_test::write_text(path, id3v2 + audio + id3v1);
}

TEST(TrackPayload, TakesThePrimaryTagEvenWhenItLacksTheItems) {
  orvale_test::TempDir dir;
  const auto path = (dir / "Faixa.mp3").string();
  write_tempo_only_id3v2(path);
  {
    TagLib::MPEG::File file(path.c_str());
    ASSERT_TRUE(file.hasID3v2Tag() && file.hasID3v1Tag());
    EXPECT_EQ(file.ID3v1Tag()->title(), "V1 Title");
  }
  auto p = build_track_payload(path, path, {});
  ASSERT_TRUE(p);
  // The ID3v2 tag is taken as the file's tag though it lacks title and artist, so the values fall
  // back to the file name and "Desconhecido" rather than the ID3v1 ones.
  EXPECT_EQ(p->title, "Faixa");
  EXPECT_EQ(p->artist, "Desconhecido");
  EXPECT_EQ(p->duration_secs, 5u);
}

TEST(TrackPayload, ServiceForm) {
  // Fields in order: path, title, artist, album, duration, source path, file size; an unset album
  // and duration are written as null.
  LibraryTrackPayload p{"/m/a.mp3", "T", "A", std::nullopt, std::nullopt, {"m"}, 7};
  EXPECT_EQ(library_track_to_service(p).dump(),
            R"({"path":"/m/a.mp3","title":"T","artist":"A","album":null,"durationSecs":null,)"
            R"("sourcePath":["m"],"fileSize":7})");
  // An empty album and a zero duration stay values and are not turned into null.
  p.album = "";
  p.duration_secs = 0;
  EXPECT_EQ(library_track_to_service(p)["album"], "");
  EXPECT_EQ(library_track_to_service(p)["durationSecs"], 0);
}

}  // namespace
}  // namespace orvale_app_lib::library
