#include <array>

#include "duplicates/unicode_text.h"
#include "fs/apple_double.h"
#include "media_library/media_library.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::media_library {

namespace {

constexpr std::array<std::string_view, 6> kAudioExtensions = {"mp3", "wav", "ogg",
                                                              "aif", "aac", "alac"};
constexpr std::array<std::string_view, 9> kVideoExtensions = {"mov", "mp4",  "m4a", "avi", "flv",
                                                              "mpg", "mpeg", "dv",  "qtz"};

bool has_extension(std::string_view name, std::string_view ext) {
  return name.size() > ext.size() && name.ends_with(ext) &&
         name[name.size() - ext.size() - 1] == '.';
}

// What a download writes before the file is whole and named: never a track,
// even when a pulled drive or a killed run left one behind.
constexpr std::string_view kPartialDownload = ".part.mp3";

bool is_partial_download(std::string_view name) {
  if (name.size() < kPartialDownload.size()) return false;
  const std::string_view end = name.substr(name.size() - kPartialDownload.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    const char c = end[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kPartialDownload[i])
      return false;
  }
  return true;
}

}  // namespace

bool is_media(std::string_view lower_case_name) {
  if (fs::is_apple_double_name(lower_case_name) || is_partial_download(lower_case_name))
    return false;
  for (std::string_view ext : kAudioExtensions)
    if (has_extension(lower_case_name, ext)) return true;
  for (std::string_view ext : kVideoExtensions)
    if (has_extension(lower_case_name, ext)) return true;
  return false;
}

bool is_track_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  constexpr std::size_t kLongest = 4;
  char lowered[kLongest + 1] = {'.'};
  bool ascii = true;
  for (char c : extension) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) return is_media(duplicates::unicode_lower(text::utf8_lossy(name)));
  // The Unicode rules turn no other character into an ASCII letter but the
  // Kelvin sign, into a "k" that no extension holds: an ASCII extension
  // decides alone, lower-cased as ASCII, with no copy of the name.
  if (extension.size() > kLongest || fs::is_apple_double_name(name) || is_partial_download(name))
    return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    const char c = extension[i];
    lowered[i + 1] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return is_media(std::string_view(lowered, extension.size() + 1));
}

std::string file_name_of(const std::filesystem::path& path) {
  std::string_view text = path.native();
  // Trailing separators and "." components name no component of their own.
  for (;;) {
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    if (text.size() >= 2 && text.ends_with("/.")) {
      text.remove_suffix(2);
      continue;
    }
    break;
  }
  const auto slash = text.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return {};
  return text::utf8_lossy(last);
}

}  // namespace orvale_app_lib::media_library
