#include "serato/crate_file.h"
#include "serato/crate_writer.h"
#include "serato/utf16be.h"

namespace orvale_app_lib::serato::crate_file {

namespace {

using io::CrateWriter;

// A value tag, the byte length of the text and the text itself.
Result<void> write_text_value(CrateWriter& w, std::string_view tag, const std::string& utf16) {
  ORVALE_TRY(w.write_ascii(tag));
  ORVALE_TRY(w.write_u32_be(static_cast<std::uint32_t>(utf16.size())));
  return w.write_bytes(utf16);
}

std::uint32_t block_length(std::uint32_t fixed, const std::string& utf16) {
  return fixed + static_cast<std::uint32_t>(utf16.size());
}

Result<void> write_header(CrateWriter& w, std::string_view version) {
  ORVALE_TRY(w.write_ascii("vrsn"));
  ORVALE_TRY(w.write_u8(0));
  ORVALE_TRY(w.write_u8(0));
  ORVALE_TRY(w.write_utf16be(version));
  return w.write_utf16be(kCrateHeaderText);
}

Result<void> write_sort_block(CrateWriter& w, std::string_view column, std::uint64_t raw) {
  const std::string text = io::string_to_utf16be_bytes(column);
  ORVALE_TRY(w.write_ascii("osrt"));
  ORVALE_TRY(w.write_u32_be(block_length(17, text)));
  ORVALE_TRY(write_text_value(w, "tvcn", text));
  ORVALE_TRY(w.write_ascii("brev"));
  return w.write_u64_be(raw);
}

Result<void> write_column_block(CrateWriter& w, std::string_view name) {
  const std::string text = io::string_to_utf16be_bytes(name);
  ORVALE_TRY(w.write_ascii("ovct"));
  ORVALE_TRY(w.write_u32_be(block_length(18, text)));
  ORVALE_TRY(write_text_value(w, "tvcn", text));
  ORVALE_TRY(w.write_ascii("tvcw"));
  ORVALE_TRY(w.write_u32_be(2));
  ORVALE_TRY(w.write_u8(0x00));
  return w.write_u8(0x30);
}

Result<void> write_track_block(CrateWriter& w, std::string_view track) {
  const std::string text = io::string_to_utf16be_bytes(uniform_track_name(track));
  ORVALE_TRY(w.write_ascii("otrk"));
  ORVALE_TRY(w.write_u32_be(block_length(8, text)));
  return write_text_value(w, "ptrk", text);
}

}  // namespace

Result<void> SeratoCrate::write_to_file(const std::filesystem::path& path) const {
  ORVALE_ASSIGN(CrateWriter w, CrateWriter::create(path));
  ORVALE_TRY(write_header(w, version.value_or(std::string(kDefaultVersion))));
  ORVALE_TRY(write_sort_block(w, sort_column.value_or(std::string(kDefaultSortColumn)),
                              sort_raw.value_or(kDefaultSortRaw)));
  for (const std::string& name : columns()) ORVALE_TRY(write_column_block(w, name));
  for (const std::string& track : tracks) ORVALE_TRY(write_track_block(w, track));
  return w.close();
}

}  // namespace orvale_app_lib::serato::crate_file
