#include <algorithm>

#include "serato/crate_file.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::serato::crate_file {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Backslashes count as the forward slashes they become.
bool is_slash(char c) { return c == '/' || c == '\\'; }

// Whether the text begins with the root, a backslash counting as a slash.
bool starts_with_root(std::string_view text, std::string_view root) {
  if (text.size() < root.size()) return false;
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (root[i] == '/' ? !is_slash(text[i]) : text[i] != root[i]) return false;
  }
  return true;
}

// The bytes up to and including the slash after the drive's own name; 0 when
// the text does not lie on such a drive (a name is empty or has no slash after it).
std::size_t past_drive(std::string_view text, const DriveRoot& drive) {
  if (!starts_with_root(text, drive.root)) return 0;
  std::size_t at = drive.root.size();
  for (std::size_t n = 0; n < drive.names; ++n) {
    std::size_t end = at;
    while (end < text.size() && !is_slash(text[end])) ++end;
    if (end == at || end == text.size()) return 0;
    at = end + 1;
  }
  return at;
}

// The bytes that the drive-letter and the mounted-drive steps drop from the front.
std::size_t dropped_prefix(std::string_view text, std::span<const DriveRoot> drive_roots) {
  std::size_t start = 0;
  if (text.size() >= 3 && is_ascii_letter(text[0]) && text[1] == ':' && is_slash(text[2]))
    start = 3;
  const std::string_view rest = text.substr(start);
  for (const DriveRoot& drive : drive_roots) {
    if (const std::size_t past = past_drive(rest, drive)) return start + past;
  }
  return start;
}

std::string_view uniform_form(std::string_view path, std::string& storage,
                              std::span<const DriveRoot> drive_roots) {
  const std::string_view kept = path.substr(dropped_prefix(path, drive_roots));
  if (kept.find('\\') == std::string_view::npos) return kept;
  storage.assign(kept);
  std::replace(storage.begin(), storage.end(), '\\', '/');
  return storage;
}

}  // namespace

std::string_view uniform_track_name(std::string_view path, std::string& storage) {
  return uniform_form(path, storage, kDriveRoots);
}

std::string uniform_track_name(std::string_view path) {
  return uniform_track_name(path, kDriveRoots);
}

std::string uniform_track_name(std::string_view path, std::span<const DriveRoot> drive_roots) {
  std::string storage;
  return std::string(uniform_form(path, storage, drive_roots));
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
