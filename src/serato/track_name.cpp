#include <algorithm>

#include "serato/crate_file.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::serato::crate_file {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Backslashes count as the forward slashes they become.
bool is_slash(char c) { return c == '/' || c == '\\'; }

// The bytes that the drive and the /Volumes/<name>/ steps drop from the front.
std::size_t dropped_prefix(std::string_view text) {
  std::size_t start = 0;
  if (text.size() >= 3 && is_ascii_letter(text[0]) && text[1] == ':' && is_slash(text[2]))
    start = 3;
  const std::string_view rest = text.substr(start);
  constexpr std::size_t kVolumes = 9;  // "/Volumes/"
  if (rest.size() >= kVolumes && is_slash(rest[0]) && rest.substr(1, 7) == "Volumes" &&
      is_slash(rest[8])) {
    for (std::size_t i = kVolumes; i < rest.size(); ++i) {
      if (!is_slash(rest[i])) continue;
      if (i > kVolumes) return start + i + 1;  // a non-empty volume name
      break;
    }
  }
  return start;
}

}  // namespace

std::string_view uniform_track_name(std::string_view path, std::string& storage) {
  const std::string_view kept = path.substr(dropped_prefix(path));
  if (kept.find('\\') == std::string_view::npos) return kept;
  storage.assign(kept);
  std::replace(storage.begin(), storage.end(), '\\', '/');
  return storage;
}

std::string uniform_track_name(std::string_view path) {
  std::string storage;
  return std::string(uniform_track_name(path, storage));
}

std::size_t utf16_len(std::string_view text) {
  // Counted as the encoder steps, so a length field always matches its text.
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t ascii_end = text::skip_ascii(text, i);
    units += ascii_end - i;
    i = ascii_end;
    if (i == text.size()) break;
    const text::Step step = text::decode_at(text, i);
    units += step.cp >= 0x10000 ? 2 : 1;
    i += step.length;
  }
  return units;
}

}  // namespace orvale_app_lib::serato::crate_file
