#include <algorithm>

#include "serato/crate_file.h"
#include "serato/utf8_text.h"

namespace orvale_app_lib::serato::crate_file {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string uniform_track_name(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.size() >= 3 && is_ascii_letter(text[0]) && text[1] == ':' && text[2] == '/')
    text.erase(0, 3);
  constexpr std::string_view kVolumes = "/Volumes/";
  if (text.size() >= kVolumes.size() && text.starts_with(kVolumes)) {
    const std::size_t slash = text.find('/', kVolumes.size());
    if (slash != std::string::npos && slash > kVolumes.size()) return text.substr(slash + 1);
  }
  return text;
}

std::size_t utf16_len(std::string_view text) {
  std::size_t units = 0;
  for (char32_t cp : utf8_text::decode_lossy(text)) units += cp >= 0x10000 ? 2 : 1;
  return units;
}

}  // namespace orvale_app_lib::serato::crate_file
