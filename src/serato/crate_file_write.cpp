/*
 * Serializes a crate in the layout that crate_file_read.cpp parses: header, one sort block, one
 * column block per name, one track block per track, then closes the writer. Each block writes its
 * outer length before its contents, computed by utf16_bytes, so those lengths must match the bytes
 * write_utf16be emits. write_to fills absent fields with the defaults, and encode_default_crate
 * writes the same bytes for an all-default crate into a string.
 */
#include "serato/crate_file.h"
#include "serato/crate_writer.h"

namespace orvale_app_lib::serato::crate_file {

namespace {

using io::CrateWriter;

// Byte length of a text in the file; the writer encodes it with the same steps.
std::uint32_t utf16_bytes(std::string_view text) {
  // Two bytes per UTF-16 unit: "song" gives 8; narrowed to 32 bits like the length fields.
  return static_cast<std::uint32_t>(2 * utf16_len(text));
}

// A value tag, the byte length of the text and the text itself.
Result<void> write_text_value(CrateWriter& w, std::string_view tag, std::string_view text,
                              std::uint32_t bytes) {
  ORVALE_TRY(w.write_ascii(tag));
  ORVALE_TRY(w.write_u32_be(bytes));
  return w.write_utf16be(text);
}

Result<void> write_header(CrateWriter& w, std::string_view version) {
  ORVALE_TRY(w.write_ascii("vrsn"));
  ORVALE_TRY(w.write_u8(0));
  ORVALE_TRY(w.write_u8(0));
  // The version has no length field; the reader takes exactly 8 bytes, so it must be 4 UTF-16
  // units.
  ORVALE_TRY(w.write_utf16be(version));
  return w.write_utf16be(kCrateHeaderText);
}

Result<void> write_sort_block(CrateWriter& w, std::string_view column, std::uint64_t raw) {
  const std::uint32_t bytes = utf16_bytes(column);
  ORVALE_TRY(w.write_ascii("osrt"));
  // 17 fixed bytes, matching the sort-block check on reading.
  ORVALE_TRY(w.write_u32_be(17 + bytes));
  ORVALE_TRY(write_text_value(w, "tvcn", column, bytes));
  ORVALE_TRY(w.write_ascii("brev"));
  return w.write_u64_be(raw);
}

Result<void> write_column_block(CrateWriter& w, std::string_view name) {
  const std::uint32_t bytes = utf16_bytes(name);
  ORVALE_TRY(w.write_ascii("ovct"));
  // 18 is the 16 fixed bytes plus the 2-byte width written below.
  ORVALE_TRY(w.write_u32_be(18 + bytes));
  ORVALE_TRY(write_text_value(w, "tvcn", name, bytes));
  ORVALE_TRY(w.write_ascii("tvcw"));
  ORVALE_TRY(w.write_u32_be(2));
  // The width is always the single UTF-16BE digit "0".
  ORVALE_TRY(w.write_u8(0x00));
  return w.write_u8(0x30);
}

Result<void> write_track_block(CrateWriter& w, std::string_view track) {
  std::string storage;
  // Paths are put in uniform form as they are written, so a crate read back holds the uniform
  // paths; the length comes from the converted path.
  const std::string_view path = uniform_track_name(track, storage);
  const std::uint32_t bytes = utf16_bytes(path);
  ORVALE_TRY(w.write_ascii("otrk"));
  ORVALE_TRY(w.write_u32_be(8 + bytes));
  return write_text_value(w, "ptrk", path, bytes);
}

Result<void> write_crate(CrateWriter& w, std::string_view version, std::string_view sort_column,
                         std::uint64_t sort_raw, const std::vector<std::string>& columns,
                         const std::vector<std::string>& tracks) {
  ORVALE_TRY(write_header(w, version));
  ORVALE_TRY(write_sort_block(w, sort_column, sort_raw));
  for (const std::string& name : columns) ORVALE_TRY(write_column_block(w, name));
  for (const std::string& track : tracks) ORVALE_TRY(write_track_block(w, track));
  // Closing is part of success: a failed close fails the write.
  return w.close();
}

}  // namespace

Result<void> SeratoCrate::write_to_file(const std::filesystem::path& path) const {
  ORVALE_ASSIGN(CrateWriter w, CrateWriter::create(path));
  return write_to(w);
}

Result<void> SeratoCrate::write_to(CrateWriter& w) const {
  // columns() supplies the four default names when column_names is empty.
  return write_crate(w, version.value_or(std::string(kDefaultVersion)),
                     sort_column.value_or(std::string(kDefaultSortColumn)),
                     sort_raw.value_or(kDefaultSortRaw), columns(), tracks);
}

void encode_default_crate(const std::vector<std::string>& tracks, std::string& out) {
  // Computed once, on the first call.
  static const std::vector<std::string> kColumns = SeratoCrate{}.columns();
  CrateWriter w(out);
  // Writing into memory cannot fail.
  (void)write_crate(w, kDefaultVersion, kDefaultSortColumn, kDefaultSortRaw, kColumns, tracks);
}

}  // namespace orvale_app_lib::serato::crate_file
