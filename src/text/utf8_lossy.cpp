/*
 * Decodes UTF-8 into code points, reading each ill-formed sequence as U+FFFD, and encodes code
 * points back. `utf8_lossy` first looks for any non-ASCII byte with `skip_ascii` and hands back an
 * all-ASCII input as it is. Otherwise it decodes with `decode_lossy`, which steps through
 * `decode_at`, and re-encodes each code point with `append` and `put`.
 */
#include "text/utf8_lossy.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvale_app_lib::text {

Step decode_at(std::string_view s, std::size_t i) {
  constexpr char32_t kReplacement = 0xFFFD;
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t c = byte(i);
  if (c < 0x80) return {1, c};
  std::size_t need;
  char32_t cp;
  std::uint8_t lo = 0x80, hi = 0xBF;
  // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF reach the last branch and take one byte each.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    // These bounds keep out overlong forms and surrogates, and keep code points at most U+10FFFF.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {1, kReplacement};
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    // The bytes accepted so far make up the replaced prefix, and the failing byte starts the next
    // step. For example, E2 82 41 gives {2, U+FFFD}, then 'A'.
    if (i + k >= s.size()) return {k, kReplacement};
    const std::uint8_t b = byte(i + k);
    if (b < lo || b > hi) return {k, kReplacement};
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  // After the loop, k is need + 1, the whole sequence length.
  return {k, cp};
}

std::size_t skip_ascii(std::string_view text, std::size_t i) {
  // Sixteen or eight bytes at a time: track paths are mostly ASCII.
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    // The mask is nonzero when any of the 16 bytes has its high bit set; the loops below find
    // which byte it is.
    if (_mm_movemask_epi8(v) != 0) break;
  }
#endif
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  while (i < text.size() && static_cast<std::uint8_t>(text[i]) < 0x80) ++i;
  return i;
}

std::u32string decode_lossy(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Step step = decode_at(text, i);
    out.push_back(step.cp);
    i += step.length;
  }
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  // Input with no non-ASCII byte is valid UTF-8 already.
  if (skip_ascii(bytes, 0) == bytes.size()) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (char32_t cp : decode_lossy(bytes)) append(out, cp);
  return out;
}

char* put(char* p, char32_t cp) {
  if (cp < 0x80) {
    *p++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *p++ = static_cast<char>(0xC0 | (cp >> 6));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *p++ = static_cast<char>(0xE0 | (cp >> 12));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | (cp >> 18));
    *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return p;
}

void append(std::string& out, char32_t cp) {
  // Four bytes is the longest UTF-8 encoding.
  char buf[4];
  out.append(buf, static_cast<std::size_t>(put(buf, cp) - buf));
}

}  // namespace orvale_app_lib::text
