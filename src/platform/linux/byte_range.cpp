/*
 * Reads one Range header against a file size into a ByteRange, the way an HTTP server would.
 * Spaces and tabs are trimmed around the header, the spec and each number. Anything it cannot read
 * falls back to the whole file, while a well-formed range that starts at or past the end is
 * unsatisfiable.
 */
#include "platform/linux/byte_range.h"

#include <limits>
#include <optional>

namespace orvale_app_lib::platform {

namespace {

constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Digits only; a number too large for 64 bits reads as the largest one, which
// is past the end of any file.
std::optional<std::uint64_t> number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Saturates instead of wrapping: once n*10+digit would pass kMax, n stays kMax, so twenty
    // nines read as kMax.
    n = n > (kMax - digit) / 10 ? kMax : n * 10 + digit;
  }
  return n;
}

}  // namespace

ByteRange parse_byte_range(std::string_view header, std::uint64_t size) {
  const ByteRange whole;
  header = trimmed(header);
  constexpr std::string_view unit = "bytes=";
  if (header.substr(0, unit.size()) != unit) return whole;
  std::string_view spec = trimmed(header.substr(unit.size()));
  if (spec.find(',') != std::string_view::npos) return whole;
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  auto first = trimmed(spec.substr(0, dash));
  auto last = trimmed(spec.substr(dash + 1));

  const ByteRange none{ByteRange::Kind::unsatisfiable};
  if (first.empty()) {
    auto suffix = number(last);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return none;
    // A suffix asks for the last n bytes: for size 1000, "-200" gives 800-999 and "-5000" gives
    // 0-999.
    return {ByteRange::Kind::partial, *suffix >= size ? 0 : size - *suffix, size - 1};
  }
  auto start = number(first);
  if (!start) return whole;
  std::uint64_t end = kMax;
  if (!last.empty()) {
    auto given = number(last);
    // An end below the start is malformed, so the whole file is sent rather than nothing.
    if (!given || *given < *start) return whole;
    end = *given;
  }
  if (*start >= size) return none;
  // An open or too-large end is clipped to the last byte: for size 1000, "500-" gives 500-999 and
  // "900-2000" gives 900-999.
  return {ByteRange::Kind::partial, *start, end >= size ? size - 1 : end};
}

}  // namespace orvale_app_lib::platform
