#include "serato/utf16be.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/utf8_lossy.h"

namespace orvale_app_lib::serato::io {

namespace {

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

char* put_unit(char* p, char32_t unit) {
  *p++ = static_cast<char>((unit >> 8) & 0xFF);
  *p++ = static_cast<char>(unit & 0xFF);
  return p;
}

// Index of the first code unit at or after i that is not ASCII (units when
// none); track paths are mostly ASCII, so four units are tested at once.
std::size_t skip_ascii_units(const std::uint8_t* in, std::size_t i, std::size_t units) {
  // High bytes must be 0 and low bytes below 0x80; the mask is laid out in
  // memory order, so the test does not depend on the machine's byte order.
  static constexpr std::uint8_t kMaskBytes[8] = {0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80};
  std::uint64_t mask;
  std::memcpy(&mask, kMaskBytes, sizeof mask);
#if defined(__SSE2__)
  // Sixteen units at a time; in each 16-bit lane the high byte is the second one.
  const __m128i lane_mask = _mm_set1_epi16(static_cast<short>(0x80FF));
  for (; i + 16 <= units; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16));
    const __m128i bad = _mm_and_si128(_mm_or_si128(a, b), lane_mask);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) != 0xFFFF) break;
  }
#endif
  for (; i + 4 <= units; i += 4) {
    std::uint64_t word;
    std::memcpy(&word, in + 2 * i, sizeof word);
    if ((word & mask) != 0) break;
  }
  while (i < units && in[2 * i] == 0 && in[2 * i + 1] < 0x80) ++i;
  return i;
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
    const std::size_t ascii_end = skip_ascii_units(in, i, units);
    length += ascii_end - i;
    i = ascii_end;
    if (i == units) break;
    const char32_t u = unit_at(i);
    if (u < 0x800) {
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
  if (length == units) {
    // All ASCII: every low byte is one character.
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= units; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16));
      const __m128i low = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), low);
    }
#endif
    for (; i + 8 <= units; i += 8)
      for (std::size_t k = 0; k < 8; ++k) p[i + k] = static_cast<char>(in[2 * (i + k) + 1]);
    for (; i < units; ++i) p[i] = static_cast<char>(in[2 * i + 1]);
    return out;
  }
  for (std::size_t i = 0; i < units; ++i) {
    const std::size_t ascii_end = skip_ascii_units(in, i, units);
    for (; i < ascii_end; ++i) *p++ = static_cast<char>(in[2 * i + 1]);
    if (i == units) break;
    const char32_t u = unit_at(i);
    if (!is_high_surrogate(u)) {
      p = text::put(p, u);
    } else {
      const char32_t low = unit_at(++i);
      p = text::put(p, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
    }
  }
  return out;
}

std::string string_to_utf16be_bytes(std::string_view text) {
  // Every UTF-8 sequence turns into at most twice its length of UTF-16 bytes.
  std::string out(text.size() * 2, '\0');
  out.resize(static_cast<std::size_t>(encode_utf16be(text, out.data()) - out.data()));
  return out;
}

char* encode_utf16be(std::string_view text, char* p) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (std::size_t i = 0; i < text.size();) {
    // ASCII sixteen or eight bytes at a time, then byte by byte up to the next
    // other sequence.
#if defined(__SSE2__)
    for (; i + 16 <= text.size(); i += 16, p += 32) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      if (_mm_movemask_epi8(v) != 0) break;
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi8(zero, v));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_unpackhi_epi8(zero, v));
    }
#endif
    for (std::uint64_t word; i + 8 <= text.size(); i += 8, p += 16) {
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & kHighBits) != 0) break;
      for (std::size_t k = 0; k < 8; ++k) {
        p[2 * k] = '\0';
        p[2 * k + 1] = text[i + k];
      }
    }
    for (; i < text.size() && static_cast<std::uint8_t>(text[i]) < 0x80; ++i) {
      *p++ = '\0';
      *p++ = text[i];
    }
    if (i == text.size()) break;
    const text::Step step = text::decode_at(text, i);
    i += step.length;
    if (step.cp < 0x10000) {
      p = put_unit(p, step.cp);
    } else {
      const char32_t v = step.cp - 0x10000;
      p = put_unit(p, 0xD800 + (v >> 10));
      p = put_unit(p, 0xDC00 + (v & 0x3FF));
    }
  }
  return p;
}

}  // namespace orvale_app_lib::serato::io
