/*
 * Tests SeratoCrate's writer down to the byte: a default crate is a fixed 243-byte block, and each
 * track is appended after it as an "otrk" block wrapping a "ptrk" block that holds the path in
 * UTF-16BE. Most tests call write_to_file into a TempDir and read the raw bytes back with
 * read_text. Several then parse the file again with read_from_file to check that the written form
 * round-trips. The last tests cover set_version's length rule and the column list that columns()
 * falls back to.
 */
#include <gtest/gtest.h>

#include "crate_bytes.h"
#include "serato/crate_file.h"
#include "support/test_support.h"

namespace {

using orvale_app_lib::serato::crate_file::SeratoCrate;
using orvale_test::read_text;
using orvale_test::TempDir;

// With no tracks, the whole file must equal crate_bytes::default_crate(), so any change to the
// default header has to change that fixture as well.
TEST(CrateFileWrite, DefaultCrateIsExactly243Bytes) {
  TempDir dir;
  ASSERT_TRUE(SeratoCrate{}.write_to_file(dir / "a.crate").ok());
  const std::string bytes = read_text(dir / "a.crate");
  ASSERT_EQ(bytes.size(), 243u);
  // The header spells the version right after "vrsn" and two zero bytes.
  EXPECT_EQ(bytes.substr(0, 8), std::string("vrsn\x00\x00\x00\x38", 8));
  EXPECT_EQ(bytes.substr(64, 33),
            std::string("\x6F\x73\x72\x74\x00\x00\x00\x19\x74\x76\x63\x6E\x00\x00\x00\x08\x00\x73"
                        "\x00\x6F\x00\x6E\x00\x67\x62\x72\x65\x76\x00\x00\x00\x01\x00",
                        33));
  EXPECT_EQ(bytes, crate_bytes::default_crate());
}

// One track adds 46 bytes to the 243-byte default. The path's 15 characters become 30 UTF-16
// bytes, which is the ptrk length; ptrk's 4-byte tag and 4-byte length bring the otrk length to
// 38; otrk's own tag and length add the last 8.
TEST(CrateFileWrite, OneTrackCrateIs289Bytes) {
  TempDir dir;
  SeratoCrate crate;
  crate.tracks = {"/Users/dj/a.mp3"};
  ASSERT_TRUE(crate.write_to_file(dir / "a.crate").ok());
  const std::string bytes = read_text(dir / "a.crate");
  ASSERT_EQ(bytes.size(), 289u);
  EXPECT_EQ(bytes.substr(243, 16), std::string("otrk\x00\x00\x00\x26ptrk\x00\x00\x00\x1E", 16));
  EXPECT_EQ(bytes.substr(259), crate_bytes::u16("/Users/dj/a.mp3"));
}

TEST(CrateFileWrite, NonBmpCharacterCountsTwoCodeUnits) {
  TempDir dir;
  SeratoCrate crate;
  // The lengths count UTF-16 code units, not characters: "/a" is 2, the emoji is a surrogate pair
  // of 2 and ".mp3" is 4, so there are 8 units and 16 bytes.
  crate.tracks = {"/a\xF0\x9F\x8E\xB5.mp3"};  // U+1F3B5 between "/a" and ".mp3"
  ASSERT_TRUE(crate.write_to_file(dir / "a.crate").ok());
  const std::string track = read_text(dir / "a.crate").substr(243);
  const std::string path = crate_bytes::u16("/a") + "\xD8\x3C\xDF\xB5" + crate_bytes::u16(".mp3");
  EXPECT_EQ(track, "otrk" + crate_bytes::be32(8 + 16) + "ptrk" + crate_bytes::be32(16) + path);

  auto back = SeratoCrate::read_from_file(dir / "a.crate");
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->tracks, crate.tracks);
}

TEST(CrateFileWrite, ExplicitFieldsAreWrittenAndReadBack) {
  TempDir dir;
  SeratoCrate crate;
  ASSERT_TRUE(crate.set_version("82.5").ok());
  crate.sort_column = "bpm";
  // This value fits in 40 bits, and the check below finds exactly these five bytes, big-endian,
  // after the "brev" tag.
  crate.sort_raw = 0xAB'CDEF'0102;
  crate.column_names = {"bpm", ""};
  // An empty column name and an empty track path must survive the round trip too.
  crate.tracks = {"", "/Users/dj/b.mp3"};
  ASSERT_TRUE(crate.write_to_file(dir / "a.crate").ok());
  const std::string bytes = read_text(dir / "a.crate");
  // The offset starts at the sort block, skips two 8-byte tag-and-length headers and the 6 UTF-16
  // bytes of "bpm", and lands on "brev".
  EXPECT_EQ(bytes.substr(64 + 8 + 8 + 6, 9), std::string("brev\xAB\xCD\xEF\x01\x02", 9));

  auto back = SeratoCrate::read_from_file(dir / "a.crate");
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(*back, crate);
}

TEST(CrateFileWrite, WindowsPathIsStoredUniform) {
  TempDir dir;
  SeratoCrate crate;
  crate.tracks = {"C:\\Music\\a.mp3", "/home/dj/b.mp3"};
  ASSERT_TRUE(crate.write_to_file(dir / "a.crate").ok());
  auto back = SeratoCrate::read_from_file(dir / "a.crate");
  ASSERT_TRUE(back.ok()) << back.error().message;
  // On the way back the drive letter is dropped and backslashes become slashes, while the POSIX
  // path is kept as written.
  EXPECT_EQ(back->tracks, (std::vector<std::string>{"Music/a.mp3", "/home/dj/b.mp3"}));
}

TEST(CrateFileWrite, ManyTracksCrossTheBufferSize) {
  TempDir dir;
  SeratoCrate crate;
  // The 2000 paths contain a non-ASCII letter, so every one needs multi-byte UTF-8 to UTF-16
  // conversion.
  for (int i = 0; i < 2000; ++i)
    crate.tracks.push_back("/Users/dj/Música/" + std::to_string(i) + ".mp3");
  ASSERT_TRUE(crate.write_to_file(dir / "a.crate").ok());
  auto back = SeratoCrate::read_from_file(dir / "a.crate");
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->tracks, crate.tracks);
}

TEST(CrateFileWrite, LengthFieldsMatchLongAndIllFormedPaths) {
  // A path longer than the write buffer, and one with a stray byte that is
  // stored as U+FFFD: each length field counts the bytes actually written.
  TempDir dir;
  SeratoCrate crate;
  const std::string long_path = "/" + std::string(5000, 'x');
  crate.tracks = {long_path, "/a\xFF"};
  ASSERT_TRUE(crate.write_to_file(dir / "a.crate").ok());
  const std::string long_utf16 = crate_bytes::u16(long_path);
  const std::string stray = crate_bytes::u16("/a") + "\xFF\xFD";
  // The long path is 5001 characters, or 10002 bytes. In "/a\xFF" the stray byte becomes one
  // U+FFFD, so it is 3 units, or 6 bytes.
  EXPECT_EQ(read_text(dir / "a.crate").substr(243),
            "otrk" + crate_bytes::be32(8 + 10002) + "ptrk" + crate_bytes::be32(10002) + long_utf16 +
                "otrk" + crate_bytes::be32(8 + 6) + "ptrk" + crate_bytes::be32(6) + stray);
}

TEST(CrateFileWrite, OpenFailureReportsTheSystemText) {
  TempDir dir;
  auto written = SeratoCrate{}.write_to_file(dir / "missing" / "a.crate");
  ASSERT_FALSE(written.ok());
  // The message is the operating system's text for the failed open, compared word for word.
  EXPECT_EQ(written.error().message, "O arquivo ou a pasta não existe");
}

TEST(CrateFileWrite, SetVersionCountsUtf16CodeUnits) {
  SeratoCrate crate;
  EXPECT_TRUE(crate.set_version("81.0").ok());
  EXPECT_EQ(crate.version, "81.0");
  // "1.0" has 3 code units and "81.00" has 5, so both are refused.
  for (const char* bad : {"1.0", "81.00"}) {
    auto refused = crate.set_version(bad);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error().message,
              "Version should be 4 characters long. E.g. default version is '81.0'");
  }
  // A refused call leaves the earlier version in place.
  EXPECT_EQ(crate.version, "81.0");
  // Three characters, one of them outside the BMP: four code units.
  EXPECT_TRUE(crate
                  .set_version("8\xF0\x9F\x8E\xB5"
                               "1")
                  .ok());
}

TEST(CrateFileWrite, ColumnsDefaultWhenEmpty) {
  SeratoCrate crate;
  // An empty column_names yields these four defaults, and any non-empty list replaces them
  // entirely.
  EXPECT_EQ(crate.columns(), (std::vector<std::string>{"song", "artist", "album", "length"}));
  crate.column_names = {"bpm"};
  EXPECT_EQ(crate.columns(), (std::vector<std::string>{"bpm"}));
}

}  // namespace
