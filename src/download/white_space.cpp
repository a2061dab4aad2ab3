/*
 * Trims Unicode white space from both ends of UTF-8 text by decoding one code point at a time,
 * first from the front and then from the back, and stopping at the first one that is not white
 * space or not well-formed. Only sequences of one to three bytes are decoded, so a four-byte
 * sequence also ends the trim.
 */
#include "download/white_space.h"

#include <cstdint>

namespace orvale_app_lib::download {

namespace {

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point of the well-formed sequence of `len` bytes at `p`, or none.
bool decode(std::string_view s, std::size_t len, std::uint32_t& out) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // One byte must be ASCII; the comma expression stores it only when it is.
  if (len == 1) return b(0) < 0x80 && ((out = b(0)), true);
  for (std::size_t i = 1; i < len; ++i)
    if ((b(i) & 0xC0) != 0x80) return false;
  if (len == 2 && (b(0) & 0xE0) == 0xC0) {
    out = (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    // Overlong forms are refused: C0 A0 would decode to 0x20 but stops the trim.
    return out >= 0x80;
  }
  if (len == 3 && (b(0) & 0xF0) == 0xE0) {
    out = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return out >= 0x800;
  }
  return false;  // every white-space code point fits in three bytes
}

std::size_t leading(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t len = lead < 0x80             ? 1
                            : (lead & 0xE0) == 0xC0 ? 2
                            : (lead & 0xF0) == 0xE0 ? 3
                                                    : 0;
    std::uint32_t c = 0;
    // A continuation or four-byte lead gives len 0, and a sequence cut off by the end does not
    // fit; both stop the trim.
    if (len == 0 || i + len > s.size() || !decode(s.substr(i, len), len, c) || !is_white_space(c))
      break;
    i += len;
  }
  return i;
}

std::size_t trailing(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    std::size_t start = end - 1;
    // Walks back over at most two continuation bytes. For "x" followed by E3 80 80 (U+3000), start
    // moves from 3 to 1, decodes 0x3000, and all three bytes are trimmed.
    while (start > 0 && end - start < 3 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
      --start;
    std::uint32_t c = 0;
    if (!decode(s.substr(start, end - start), end - start, c) || !is_white_space(c)) break;
    end = start;
  }
  return s.size() - end;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // When all the text is white space, the prefix takes all of it and the suffix step sees an empty
  // view.
  text.remove_prefix(leading(text));
  text.remove_suffix(trailing(text));
  return text;
}

}  // namespace orvale_app_lib::download
