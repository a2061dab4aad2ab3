#include "serato/utf16be.h"

#include <cstdint>

#include "serato/utf8_text.h"

namespace orvale_app_lib::serato::io {

namespace {

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

char* put_unit(char* p, char32_t unit) {
  *p++ = static_cast<char>((unit >> 8) & 0xFF);
  *p++ = static_cast<char>(unit & 0xFF);
  return p;
}

}  // namespace

Result<std::string> utf16be_bytes_to_string(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return AppError("UTF-16 byte length must be even");
  const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t units = bytes.size() / 2;
  const auto unit_at = [&](std::size_t i) -> char32_t { return (in[2 * i] << 8) | in[2 * i + 1]; };
  // First pass: check the pairing and size the text exactly.
  std::size_t length = 0;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit_at(i);
    if (u < 0x80) {
      length += 1;
    } else if (u < 0x800) {
      length += 2;
    } else if (is_low_surrogate(u)) {
      return AppError("invalid utf-16: lone surrogate found");
    } else if (!is_high_surrogate(u)) {
      length += 3;
    } else if (i + 1 < units && is_low_surrogate(unit_at(i + 1))) {
      length += 4;
      ++i;
    } else {
      return AppError("invalid utf-16: lone surrogate found");
    }
  }
  std::string out(length, '\0');
  char* p = out.data();
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit_at(i);
    if (u < 0x80) {
      *p++ = static_cast<char>(u);
    } else if (!is_high_surrogate(u)) {
      p = utf8_text::put(p, u);
    } else {
      const char32_t low = unit_at(++i);
      p = utf8_text::put(p, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
    }
  }
  return out;
}

std::string string_to_utf16be_bytes(std::string_view text) {
  // Every UTF-8 sequence turns into at most twice its length of UTF-16 bytes.
  std::string out(text.size() * 2, '\0');
  char* p = out.data();
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      p = put_unit(p, static_cast<std::uint8_t>(text[i++]));
      continue;
    }
    const utf8_text::Step step = utf8_text::decode_at(text, i);
    i += step.length;
    if (step.cp < 0x10000) {
      p = put_unit(p, step.cp);
    } else {
      const char32_t v = step.cp - 0x10000;
      p = put_unit(p, 0xD800 + (v >> 10));
      p = put_unit(p, 0xDC00 + (v & 0x3FF));
    }
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

}  // namespace orvale_app_lib::serato::io
