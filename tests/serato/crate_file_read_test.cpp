/*
 * Tests SeratoCrate::read_from_file against crates built with crate_bytes. The reader's result is
 * checked for version, sort column, raw sort bytes, column names and track paths. Cases include
 * the default crate, one track, a header-only file, blocks in mixed order, multi-digit column
 * widths and a missing file. A table of corrupt files pairs each file with the exact error text
 * the reader must give.
 */
#include <gtest/gtest.h>

#include "crate_bytes.h"
#include "serato/crate_file.h"
#include "support/test_support.h"

namespace {

using namespace crate_bytes;
using orvale_app_lib::serato::crate_file::SeratoCrate;
using orvale_test::TempDir;
using orvale_test::write_text;

// Matches the four columns written by default_columns.
const std::vector<std::string> kDefaultColumns = {"song", "artist", "album", "length"};

TEST(CrateFileRead, ReadsTheDefaultCrate) {
  TempDir dir;
  write_text(dir / "a.crate", default_crate());
  auto crate = SeratoCrate::read_from_file(dir / "a.crate");
  ASSERT_TRUE(crate.ok()) << crate.error().message;
  EXPECT_EQ(crate->version, "81.0");
  EXPECT_EQ(crate->sort_column, "song");
  // The five brev bytes 00 00 00 01 00, read big-endian, give 0x100.
  EXPECT_EQ(crate->sort_raw, 0x100u);
  EXPECT_EQ(crate->column_names, kDefaultColumns);
  EXPECT_TRUE(crate->tracks.empty());
}

TEST(CrateFileRead, ReadsTheOneTrackCrate) {
  TempDir dir;
  write_text(dir / "a.crate", default_crate() + track_block("/Users/dj/a.mp3"));
  auto crate = SeratoCrate::read_from_file(dir / "a.crate");
  ASSERT_TRUE(crate.ok()) << crate.error().message;
  EXPECT_EQ(crate->column_names, kDefaultColumns);
  EXPECT_EQ(crate->tracks, std::vector<std::string>{"/Users/dj/a.mp3"});
}

TEST(CrateFileRead, HeaderOnlyIsAnEmptyCrate) {
  TempDir dir;
  write_text(dir / "a.crate", header());
  auto crate = SeratoCrate::read_from_file(dir / "a.crate");
  ASSERT_TRUE(crate.ok()) << crate.error().message;
  // Header-only bytes must equal a default SeratoCrate with only the version set, so no sort or
  // columns are filled in by default.
  SeratoCrate expected;
  expected.version = "81.0";
  EXPECT_EQ(*crate, expected);
}

// Column and sort blocks may interleave before the first track. empty_sort has length 17: tvcn tag
// and length 8, empty text, brev tag 4 and 5 bytes. Coming last, it replaces the "song" sort, and
// its five 0x07 bytes give 0x07'0707'0707. Empty column names and empty paths are kept as entries.
TEST(CrateFileRead, BlocksBeforeTracksComeInAnyOrderAndTheLastSortWins) {
  TempDir dir;
  const std::string empty_sort =
      "osrt" + be32(17) + "tvcn" + be32(0) + "brev" + std::string(5, '\x07');
  write_text(dir / "a.crate", header() + column_block("b") + default_sort_block() +
                                  column_block("") + empty_sort + track_block("") +
                                  track_block("/x"));
  auto crate = SeratoCrate::read_from_file(dir / "a.crate");
  ASSERT_TRUE(crate.ok()) << crate.error().message;
  EXPECT_EQ(crate->sort_column, "");
  EXPECT_EQ(crate->sort_raw, 0x07'0707'0707u);
  EXPECT_EQ(crate->column_names, (std::vector<std::string>{"b", ""}));
  EXPECT_EQ(crate->tracks, (std::vector<std::string>{"", "/x"}));
}

// Widths of one to ten digits are accepted. Only names and tracks are asserted, not the width
// values.
TEST(CrateFileRead, ColumnWidthsOfAnyNumberOfDigitsAreRead) {
  TempDir dir;
  write_text(dir / "a.crate", header() + default_sort_block() + column_block("song", "211") +
                                  column_block("artist", "54") + column_block("album", "1") +
                                  column_block("length", "0") + column_block("bpm", "1234567890") +
                                  track_block("/Users/dj/a.mp3") + track_block("/Users/dj/b.mp3"));
  auto crate = SeratoCrate::read_from_file(dir / "a.crate");
  ASSERT_TRUE(crate.ok()) << crate.error().message;
  EXPECT_EQ(crate->column_names,
            (std::vector<std::string>{"song", "artist", "album", "length", "bpm"}));
  EXPECT_EQ(crate->tracks, (std::vector<std::string>{"/Users/dj/a.mp3", "/Users/dj/b.mp3"}));
}

// The error text is compared exactly, including its language.
TEST(CrateFileRead, MissingFileReportsTheSystemText) {
  TempDir dir;
  auto crate = SeratoCrate::read_from_file(dir / "none.crate");
  ASSERT_FALSE(crate.ok());
  EXPECT_EQ(crate.error().message, "O arquivo ou a pasta não existe");
}

// name labels the case in failure output, bytes is the whole file, and message is the exact error
// expected.
struct Corrupt {
  const char* name;
  std::string bytes;
  std::string message;
};

// Sets the outer and inner lengths independently of the text, so the lengths can disagree, while
// the brev part stays well formed.
std::string sort_block_with(std::uint32_t outer, std::uint32_t inner, std::string_view text) {
  return "osrt" + be32(outer) + "tvcn" + be32(inner) + std::string(text) + "brev" +
         std::string("\x00\x00\x00\x01\x00", 5);
}

// The column name is fixed to "a" with a tvcn length of 2. The width's length and bytes are given
// raw, so the width can be malformed.
std::string column_with(std::uint32_t outer, std::uint32_t width_len, std::string_view width) {
  return "ovct" + be32(outer) + "tvcn" + be32(2) + u16("a") + "tvcw" + be32(width_len) +
         std::string(width);
}

std::vector<Corrupt> corrupt_files() {
  const std::string h = header();
  // The width "0" as UTF-16BE: 00 30.
  const std::string zero_width("\x00\x30", 2);
  // The length checks work like this. An osrt length minus its tvcn length must be 17; for 24 and
  // 8 that gives 16, which fails. An ovct length minus its tvcn length must be 16 plus the tvcw
  // length: 21 − 2 = 19 against 18, or 23 − 2 = 21 against 22 for a six-byte width. An otrk length
  // minus its ptrk length must be 8. A negative difference is reported as is. An invalid byte in a
  // tag appears in the message as U+FFFD. Two stray trailing bytes fail as a short tag read.
  return {
      {"empty file", "", "Expected 'vrsn', but found EOF"},
      {"short tag", "vr", "Expected to read 4 bytes, but read only 2"},
      {"wrong first tag", "vrsX", "Expected 'vrsn' but found 'vrsX'"},
      {"no zero bytes", "vrsn", "Expected a byte but found EOF"},
      {"non-zero byte", std::string("vrsn\x00\x01", 6), "Expected byte 0 but found 1"},
      {"no version", std::string("vrsn\x00\x00", 6), "Expected UTF-16 bytes but found EOF"},
      {"short version", std::string("vrsn\x00\x00\x00\x38\x00", 9),
       "Expected to read 8 bytes, but read only 3"},
      {"lone surrogate in version", std::string("vrsn\x00\x00\xD8\x00\x00\x31\x00\x2E\x00\x30", 14),
       "invalid utf-16: lone surrogate found"},
      {"no header text", "vrsn" + std::string(2, '\0') + u16("81.0"),
       "Expected '/Serato ScratchLive Crate', but found EOF"},
      {"wrong header text", "vrsn" + std::string(2, '\0') + u16("81.0/Serato ScratchLive Crats"),
       "Expected '/Serato ScratchLive Crate' but found '/Serato ScratchLive Crats'"},
      {"unknown tag", h + "abcd", "Unexpected tag 'abcd' in crate header"},
      {"tag with a bad byte",
       h + "ab\xFF"
           "d",
       "Unexpected tag 'ab\xEF\xBF\xBD"
       "d' in crate header"},
      {"no sort length", h + "osrt", "Expected 4 bytes but found EOF"},
      {"wrong value tag", h + "osrt" + be32(25) + "tvcX", "Expected 'tvcn' but found 'tvcX'"},
      {"odd text length", h + "osrt" + be32(20) + "tvcn" + be32(3) + "abc",
       "UTF-16 byte length must be even"},
      {"no brev bytes", h + "osrt" + be32(25) + "tvcn" + be32(8) + u16("song") + "brev",
       "Expected bytes but found EOF"},
      {"short brev bytes", h + "osrt" + be32(25) + "tvcn" + be32(8) + u16("song") + "brev" + "ab",
       "Expected to read 5 bytes, but read only 2"},
      {"sort lengths disagree", h + sort_block_with(24, 8, u16("song")),
       "Expected (osrt - tvcn) == 17, but found 16 (osrt = 24, tvcn = 8)"},
      {"sort outer length too short", h + sort_block_with(0, 8, u16("song")),
       "Expected (osrt - tvcn) == 17, but found -8 (osrt = 0, tvcn = 8)"},
      {"column width not a digit", h + column_with(20, 2, u16("a")),
       "Expected a digit but found 97"},
      {"column width high byte", h + column_with(20, 2, std::string("\x01\x30", 2)),
       "Expected byte 0 but found 1"},
      {"column width empty", h + column_with(18, 0, ""),
       "Expected an even tvcw of at least 2, but found 0"},
      {"column width odd length", h + column_with(21, 3, u16("1") + "\x00"),
       "Expected an even tvcw of at least 2, but found 3"},
      {"column width cut short", h + column_with(22, 6, zero_width),
       "Expected a byte but found EOF"},
      {"column lengths disagree", h + column_with(21, 2, zero_width),
       "Expected (ovct - tvcn) == 18, but found 19 (ovct = 21, tvcn = 2)"},
      {"column lengths disagree with a wide column", h + column_with(23, 6, u16("211")),
       "Expected (ovct - tvcn) == 22, but found 21 (ovct = 23, tvcn = 2)"},
      {"no path tag", h + "otrk" + be32(8) + "ptrX", "Expected 'ptrk' but found 'ptrX'"},
      {"track lengths disagree", h + "otrk" + be32(39) + "ptrk" + be32(30) + u16("/Users/dj/a.mp3"),
       "Expected (otrk - ptrk) == 8, but found 9 (otrk = 39, ptrk = 30)"},
      {"track outer length zero", h + "otrk" + be32(0) + "ptrk" + be32(2) + u16("a"),
       "Expected (otrk - ptrk) == 8, but found -2 (otrk = 0, ptrk = 2)"},
      {"no path", h + "otrk" + be32(10) + "ptrk" + be32(2), "Expected UTF-16 bytes but found EOF"},
      {"column after track", h + track_block("/a") + column_block("song"),
       "Expected 'otrk' but found 'ovct'"},
      {"stray bytes after last block", default_crate() + track_block("/a") + "ab",
       "Expected to read 4 bytes, but read only 2"},
      {"lone low surrogate in path",
       h + "otrk" + be32(10) + "ptrk" + be32(2) + std::string("\xDC\x00", 2),
       "invalid utf-16: lone surrogate found"},
      {"high surrogate at end of path",
       h + "otrk" + be32(12) + "ptrk" + be32(4) + std::string("\x00\x61\xD8\x3C", 4),
       "invalid utf-16: lone surrogate found"},
      // A length field is never trusted for an allocation: the data runs out first.
      {"4 GiB path in a small file",
       h + "otrk" + be32(0xFFFFFFFF) + "ptrk" + be32(0xFFFFFFF7) + u16("/a"),
       "Expected to read 4294967287 bytes, but read only 4"},
  };
}

// Each case overwrites the same file. ASSERT_FALSE stops the loop at the first case that parses.
TEST(CrateFileRead, CorruptFilesFailWithTheirMessage) {
  TempDir dir;
  for (const Corrupt& c : corrupt_files()) {
    write_text(dir / "c.crate", c.bytes);
    auto crate = SeratoCrate::read_from_file(dir / "c.crate");
    ASSERT_FALSE(crate.ok()) << c.name;
    EXPECT_EQ(crate.error().message, c.message) << c.name;
  }
}

}  // namespace
