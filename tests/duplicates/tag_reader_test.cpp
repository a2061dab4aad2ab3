/*
 * Tests read_tags, which gives a file's artist, title, album and whole-second duration. It gives
 * nothing when the file cannot be read or lacks a usable artist or title. One helper writes mixed
 * ID3v1 and ID3v2 tags through TagLib; the shared fixtures write the other files.
 */
#include "duplicates/tag_reader.h"

#include <gtest/gtest.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include "duplicates/audio_fixture.h"
#include "support/test_support.h"

namespace dups = orvale_app_lib::duplicates;
using orvale_test::TempDir;

namespace {

// An MP3 whose ID3v2 tag has only a title and whose ID3v1 tag is complete.
void write_split_tags(const std::filesystem::path& path, bool with_id3v2) {
  // Starts from an untagged MP3 and adds tags with TagLib. Saving ID3v1 alone leaves no ID3v2 tag
  // at all, and DoNotDuplicate stops TagLib from copying one tag's fields into the other.
  orvale_test::write_mp3(path, std::nullopt, std::nullopt);
  TagLib::MPEG::File file(path.c_str());
  if (with_id3v2) file.ID3v2Tag(true)->setTitle("Only Title");
  file.ID3v1Tag(true)->setArtist("V1 Artist");
  file.ID3v1Tag(true)->setTitle("V1 Title");
  file.save(with_id3v2 ? TagLib::MPEG::File::AllTags : TagLib::MPEG::File::ID3v1,
            TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
}

// The artist's surrounding spaces are kept as stored, and the 3-second fixture reports exactly 3.
TEST(ReadTags, ReadsArtistTitleAlbumAndWholeSeconds) {
  TempDir dir;
  orvale_test::write_mp3(dir / "a.mp3", " Artist ", "T\xC3\xADtulo", "Disco", 3);
  auto tags = dups::read_tags((dir / "a.mp3").string());
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->artist, " Artist ");
  EXPECT_EQ(tags->title, "T\xC3\xADtulo");
  EXPECT_EQ(tags->album, "Disco");
  EXPECT_EQ(tags->duration_secs, 3u);
}

// When an ID3v2 tag exists, its missing artist makes the file unreadable as tagged, even though
// ID3v1 has an artist; fields are never merged across tags. Without ID3v2, ID3v1 supplies both
// fields.
TEST(ReadTags, UsesThePrimaryTagWithoutMixingInOthers) {
  TempDir dir;
  write_split_tags(dir / "both.mp3", true);
  EXPECT_FALSE(dups::read_tags((dir / "both.mp3").string()));  // ID3v2 has no artist

  write_split_tags(dir / "v1.mp3", false);
  auto tags = dups::read_tags((dir / "v1.mp3").string());
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->artist, "V1 Artist");
  EXPECT_EQ(tags->title, "V1 Title");
}

// The player plays a FLAC named .mp3 as FLAC; its row must read the same file.
TEST(ReadTags, ReadsAFileByWhatItHoldsNotByItsName) {
  // The .mp3 file is a FLAC, so its Vorbis comment and the 60 s its stream information states are
  // what count, not the MPEG frames inside. Likewise an MP3 named .wav reads as an MP3 of 3 s.
  TempDir dir;
  orvale_test::write_flac_holding_mpeg_frames(dir / "flac.mp3", "Artista", "Faixa", 60);
  auto tags = dups::read_tags((dir / "flac.mp3").string());
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->artist, "Artista");
  EXPECT_EQ(tags->title, "Faixa");
  EXPECT_EQ(tags->duration_secs, 60u);

  orvale_test::write_mp3(dir / "mp3.wav", "Artista", "Faixa", std::nullopt, 3);
  tags = dups::read_tags((dir / "mp3.wav").string());
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->duration_secs, 3u);
}

// Each file reads as nothing: no tag, a whitespace-only title, no artist, text that is not audio,
// and a file that does not exist.
TEST(ReadTags, GivesNothingForUntaggedBlankOrUnreadableFiles) {
  TempDir dir;
  orvale_test::write_mp3(dir / "none.mp3", std::nullopt, std::nullopt);
  orvale_test::write_mp3(dir / "blank.mp3", "Artist", "\xE2\x80\x83 ");  // em space
  orvale_test::write_mp3(dir / "no_artist.mp3", std::nullopt, "Title");
  orvale_test::write_text(dir / "text.mp3", "plain text, not audio");
  for (const char* name : {"none.mp3", "blank.mp3", "no_artist.mp3", "text.mp3", "missing.mp3"})
    EXPECT_FALSE(dups::read_tags((dir / name).string())) << name;
}

}  // namespace
