/*
 * Walks the bytes once, copying ASCII bytes and each well-formed sequence as they are and putting
 * one replacement in place of each maximal ill-formed subsequence.
 */
#include "http/utf8_lossy.h"

#include <cstddef>

namespace orvale_app_lib::http {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Length of the sequence a lead byte starts and the allowed range of the
// byte after it; 0 for a byte that cannot start one.
std::size_t sequence_length(unsigned char lead, unsigned char& lo, unsigned char& hi) {
  // Only E0, ED, F0 and F4 narrow the second byte's range, which shuts out overlong forms,
  // surrogates and values above U+10FFFF; C0, C1, F5 to FF and continuation bytes return 0.
  lo = 0x80;
  hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead == 0xE0) {
    lo = 0xA0;
    return 3;
  }
  if (lead == 0xED) {
    hi = 0x9F;
    return 3;
  }
  if (lead >= 0xE1 && lead <= 0xEF) return 3;
  if (lead == 0xF0) {
    lo = 0x90;
    return 4;
  }
  if (lead == 0xF4) {
    hi = 0x8F;
    return 4;
  }
  if (lead >= 0xF1 && lead <= 0xF3) return 4;
  return 0;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    unsigned char lo = 0;
    unsigned char hi = 0;
    const std::size_t len = sequence_length(lead, lo, hi);
    // j stops at the first byte that does not extend the sequence, and i jumps there, so a broken
    // prefix becomes one replacement and the stopping byte is read again as a lead; e.g. E2 82 41
    // gives one replacement, then "A".
    std::size_t j = i + 1;
    // A second byte out of range leaves j at i + 1, so only the lead is replaced; E0 80 gives two
    // replacements, one per byte.
    if (len != 0 && j < n) {
      const auto second = static_cast<unsigned char>(bytes[j]);
      if (second >= lo && second <= hi) {
        ++j;
        while (j < i + len && j < n && continuation(static_cast<unsigned char>(bytes[j]))) ++j;
      }
    }
    if (len != 0 && j == i + len) {
      out.append(bytes.substr(i, len));
    } else {
      out.append(kReplacement);
    }
    i = j;
  }
  return out;
}

}  // namespace orvale_app_lib::http
