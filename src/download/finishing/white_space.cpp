#include "download/finishing/white_space.h"

#include <cstdint>

namespace orvale_app_lib::download {

namespace {

// The Unicode White_Space property (a closed list, stable across versions).
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that cannot
// lead one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

char32_t code_point(std::string_view seq) {
  const auto lead = static_cast<unsigned char>(seq[0]);
  if (seq.size() == 1) return lead;
  char32_t c = lead & (0x7F >> seq.size());
  for (std::size_t i = 1; i < seq.size(); ++i)
    c = (c << 6) | (static_cast<unsigned char>(seq[i]) & 0x3F);
  return c;
}

// White space at the front of text, in bytes.
std::size_t leading(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t len = sequence_length(static_cast<unsigned char>(text[at]));
    if (len == 0 || at + len > text.size() || !is_white_space(code_point(text.substr(at, len))))
      break;
    at += len;
  }
  return at;
}

std::size_t trailing(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4)
      --start;
    const std::size_t len = sequence_length(static_cast<unsigned char>(text[start]));
    if (len != end - start || !is_white_space(code_point(text.substr(start, len)))) break;
    end = start;
  }
  return text.size() - end;
}

}  // namespace

std::string_view trim_white_space(std::string_view utf8) {
  const std::size_t front = leading(utf8);
  utf8.remove_prefix(front);
  utf8.remove_suffix(trailing(utf8));
  return utf8;
}

}  // namespace orvale_app_lib::download
