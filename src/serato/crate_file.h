#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"

namespace orvale_app_lib::serato::crate_file {

inline constexpr std::string_view kDefaultVersion = "81.0";
inline constexpr std::string_view kDefaultSortColumn = "song";
inline constexpr std::uint64_t kDefaultSortRaw = 0x100;
inline constexpr std::string_view kCrateHeaderText = "/Serato ScratchLive Crate";

// One Serato crate file in memory; absent fields are written with Serato's defaults.
struct SeratoCrate {
  std::optional<std::string> version;
  std::optional<std::string> sort_column;
  std::optional<std::uint64_t> sort_raw;
  std::vector<std::string> column_names;
  std::vector<std::string> tracks;

  // Creates or truncates the file and writes the crate in Serato's layout.
  Result<void> write_to_file(const std::filesystem::path& path) const;
  // Reads a crate file; tracks come back exactly as stored.
  static Result<SeratoCrate> read_from_file(const std::filesystem::path& path);
  // Sets the header version, which must be exactly 4 UTF-16 code units.
  Result<void> set_version(std::string_view text);
  // The column names, or the four default ones when there are none.
  std::vector<std::string> columns() const;

  bool operator==(const SeratoCrate&) const = default;
};

// A track path as crate files store it: forward slashes, no drive or /Volumes/<name>/ prefix.
std::string uniform_track_name(std::string_view path);
// The same form without a copy: a view of the path, or of storage when backslashes were replaced.
std::string_view uniform_track_name(std::string_view path, std::string& storage);
// Number of UTF-16 code units of a UTF-8 text.
std::size_t utf16_len(std::string_view text);

}  // namespace orvale_app_lib::serato::crate_file
