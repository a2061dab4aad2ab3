/*
 * Parses a Serato crate file into a SeratoCrate: a fixed header, then sort (osrt) and column
 * (ovct) blocks in any order, then track (otrk) blocks to the end. read_from reads the header,
 * then loops over tags and hands each one to read_block. Once a track block appears, read_tracks
 * takes over and accepts no other tag. Each block's outer length is not used to skip data;
 * check_lengths compares it with the inner text length. Any unexpected tag, byte or short read
 * ends the parse with an error and no crate.
 */
#include <string>

#include "serato/crate_file.h"
#include "serato/crate_reader.h"

namespace orvale_app_lib::serato::crate_file {

namespace {

using io::CrateReader;

// Block lengths are compared as signed differences so that a too-short outer
// length shows as a negative number.
Result<void> check_lengths(std::string_view outer, std::string_view inner, std::int64_t expected,
                           std::uint32_t outer_len, std::uint32_t inner_len) {
  // Worked case: a sort block for "song" (8 bytes) carries outer length 25, giving 17 as expected;
  // a corrupt outer length of 5 gives -3 instead of wrapping to a huge unsigned value.
  const std::int64_t diff =
      static_cast<std::int64_t>(outer_len) - static_cast<std::int64_t>(inner_len);
  if (diff == expected) return {};
  return AppError("Expected (" + std::string(outer) + " - " + std::string(inner) +
                  ") == " + std::to_string(expected) + ", but found " + std::to_string(diff) +
                  " (" + std::string(outer) + " = " + std::to_string(outer_len) + ", " +
                  std::string(inner) + " = " + std::to_string(inner_len) + ")");
}

// Layout: "vrsn", two zero bytes, 8 bytes of UTF-16BE version, then the fixed header text in
// UTF-16BE with no length field.
Result<void> read_header(CrateReader& r, SeratoCrate& crate) {
  ORVALE_TRY(r.skip_exact_string("vrsn"));
  ORVALE_TRY(r.skip_exact_byte(0));
  ORVALE_TRY(r.skip_exact_byte(0));
  // 8 bytes are 4 UTF-16 units; set_version rejects any decoded version of another length.
  ORVALE_ASSIGN(const std::string version, r.read_utf16be_string(8));
  ORVALE_TRY(crate.set_version(version));
  return r.skip_exact_utf16be(kCrateHeaderText);
}

// The outer length covers "tvcn" (4), the text length (4), the text, "brev" (4) and 5 raw bytes,
// hence text + 17.
Result<void> read_sort_block(CrateReader& r, SeratoCrate& crate) {
  ORVALE_ASSIGN(const std::uint32_t block, r.read_u32_be());
  ORVALE_TRY(r.skip_exact_string("tvcn"));
  ORVALE_ASSIGN(const std::uint32_t text_len, r.read_u32_be());
  // A later osrt block overwrites the values of an earlier one.
  ORVALE_ASSIGN(crate.sort_column, r.read_utf16be_string(text_len));
  ORVALE_TRY(r.skip_exact_string("brev"));
  ORVALE_ASSIGN(crate.sort_raw, r.read_u64_be());
  // The lengths are checked only after the whole block has been consumed.
  return check_lengths("osrt", "tvcn", 17, block, text_len);
}

// A column's width as Serato writes it: decimal digits in UTF-16BE ("0", "211").
Result<void> skip_width(CrateReader& r, std::uint32_t width_len) {
  // Zero or an odd count fails before any byte is read; each pair is a zero byte then an ASCII
  // digit, so "211" takes 6 bytes.
  if (width_len == 0 || width_len % 2 != 0)
    return AppError("Expected an even tvcw of at least 2, but found " + std::to_string(width_len));
  for (std::uint32_t i = 0; i < width_len; i += 2) {
    ORVALE_TRY(r.skip_exact_byte(0));
    ORVALE_ASSIGN(const auto digit, r.read_exact_or_eof(1));
    if (!digit) return AppError("Expected a byte but found EOF");
    const auto byte = static_cast<std::uint8_t>((*digit)[0]);
    if (byte < '0' || byte > '9')
      return AppError("Expected a digit but found " + std::to_string(byte));
  }
  return {};
}

// The outer length covers "tvcn" (4), its length (4), the name, "tvcw" (4), its length (4) and the
// width bytes, hence name + width + 16.
Result<void> read_column_block(CrateReader& r, SeratoCrate& crate) {
  ORVALE_ASSIGN(const std::uint32_t block, r.read_u32_be());
  ORVALE_TRY(r.skip_exact_string("tvcn"));
  ORVALE_ASSIGN(const std::uint32_t text_len, r.read_u32_be());
  ORVALE_ASSIGN(std::string name, r.read_utf16be_string(text_len));
  // Each ovct block appends one column, in file order.
  crate.column_names.push_back(std::move(name));
  ORVALE_TRY(r.skip_exact_string("tvcw"));
  ORVALE_ASSIGN(const std::uint32_t width_len, r.read_u32_be());
  ORVALE_TRY(skip_width(r, width_len));
  return check_lengths("ovct", "tvcn", 16 + static_cast<std::int64_t>(width_len), block, text_len);
}

// Unlike the other blocks, the lengths are checked before the text is read: otrk covers "ptrk"
// (4), its length (4) and the path.
Result<void> read_track_block(CrateReader& r, SeratoCrate& crate) {
  ORVALE_ASSIGN(const std::uint32_t block, r.read_u32_be());
  ORVALE_TRY(r.skip_exact_string("ptrk"));
  ORVALE_ASSIGN(const std::uint32_t text_len, r.read_u32_be());
  ORVALE_TRY(check_lengths("otrk", "ptrk", 8, block, text_len));
  // Tracks are kept exactly as stored; no uniform_track_name is applied on reading.
  ORVALE_ASSIGN(std::string track, r.read_utf16be_string(text_len));
  crate.tracks.push_back(std::move(track));
  return {};
}

// The next tag, or the empty text at the end of the data (a read tag is never empty).
Result<std::string> next_tag(CrateReader& r) {
  // No value only when the data ends before a tag's first byte; a partial tag is an error from
  // read_exact_or_eof.
  ORVALE_ASSIGN(std::optional<std::string> tag, r.read_ascii_tag());
  return tag ? std::move(*tag) : std::string();
}

// Once a track block has been read only further track blocks may follow.
Result<void> read_tracks(CrateReader& r, SeratoCrate& crate) {
  // A clean end after any track block finishes the crate.
  for (;;) {
    ORVALE_TRY(read_track_block(r, crate));
    ORVALE_ASSIGN(const std::string tag, next_tag(r));
    if (tag.empty()) return {};
    // For example, an osrt block after a track block fails here.
    if (tag != "otrk") return AppError("Expected 'otrk' but found '" + tag + "'");
  }
}

// One block before the track phase; true once the track blocks, which end the file, are read.
Result<bool> read_block(CrateReader& r, const std::string& tag, SeratoCrate& crate) {
  if (tag == "osrt") {
    ORVALE_TRY(read_sort_block(r, crate));
    return false;
  }
  if (tag == "ovct") {
    ORVALE_TRY(read_column_block(r, crate));
    return false;
  }
  if (tag == "otrk") {
    ORVALE_TRY(read_tracks(r, crate));
    return true;
  }
  // Any tag other than the three block tags fails, including one met right after the header.
  return AppError("Unexpected tag '" + tag + "' in crate header");
}

}  // namespace

Result<SeratoCrate> SeratoCrate::read_from_file(const std::filesystem::path& path) {
  ORVALE_ASSIGN(CrateReader r, CrateReader::open(path));
  return read_from(r);
}

// A file that ends right after the header gives a crate with no optional fields and empty lists,
// which writes back with the defaults.
Result<SeratoCrate> SeratoCrate::read_from(CrateReader& r) {
  SeratoCrate crate;
  ORVALE_TRY(read_header(r, crate));
  for (;;) {
    ORVALE_ASSIGN(const std::string tag, next_tag(r));
    if (tag.empty()) return crate;
    ORVALE_ASSIGN(const bool done, read_block(r, tag, crate));
    if (done) return crate;
  }
}

}  // namespace orvale_app_lib::serato::crate_file
