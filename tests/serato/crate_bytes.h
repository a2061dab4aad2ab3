/*
 * Builds Serato crate bytes by hand. After the header, each block is a four-letter tag, a
 * big-endian 32-bit length and a body, and text is UTF-16BE. default_crate joins the header, a
 * sort on "song" and four default columns.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Hand-built crate bytes, independent of the writer under test.
namespace crate_bytes {

// Most significant byte first: be32(0x19) gives 00 00 00 19.
inline std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// ASCII text as UTF-16BE.
inline std::string u16(std::string_view ascii) {
  // Each char gets a zero high byte, so only ASCII input comes out as valid UTF-16BE.
  std::string out;
  for (char c : ascii) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

inline std::string header() {
  return "vrsn" + std::string(2, '\0') + u16("81.0/Serato ScratchLive Crate");
}

inline std::string default_sort_block() {
  // The osrt length 0x19 = 25 is 8 for the tvcn tag and length, 8 for "song", 4 for the brev tag
  // and 5 brev bytes.
  return std::string("osrt\x00\x00\x00\x19tvcn\x00\x00\x00\x08", 16) + u16("song") +
         std::string("brev\x00\x00\x00\x01\x00", 9);
}

// Serato writes the width the user gave the column; the writer always writes "0".
inline std::string column_block(std::string_view name, std::string_view width = "0") {
  // The outer 16 covers the two inner tags and their lengths. For "song" with width "0": 16 + 8 +
  // 2 = 26.
  const auto n = static_cast<std::uint32_t>(2 * name.size());
  const auto w = static_cast<std::uint32_t>(2 * width.size());
  return "ovct" + be32(16 + n + w) + "tvcn" + be32(n) + u16(name) + "tvcw" + be32(w) + u16(width);
}

inline std::string default_columns() {
  return column_block("song") + column_block("artist") + column_block("album") +
         column_block("length");
}

inline std::string track_block(std::string_view path) {
  const auto n = static_cast<std::uint32_t>(2 * path.size());
  // The 8 covers the ptrk tag and its length field.
  return "otrk" + be32(8 + n) + "ptrk" + be32(n) + u16(path);
}

inline std::string default_crate() { return header() + default_sort_block() + default_columns(); }

}  // namespace crate_bytes
