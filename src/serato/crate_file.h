#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"

namespace orvale_app_lib::serato::io {
class CrateReader;
class CrateWriter;
}  // namespace orvale_app_lib::serato::io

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
  // The same into a writer already open on the file; closes it.
  Result<void> write_to(io::CrateWriter& writer) const;
  // Reads a crate file; tracks come back exactly as stored.
  static Result<SeratoCrate> read_from_file(const std::filesystem::path& path);
  // The same from a reader already open on the file.
  static Result<SeratoCrate> read_from(io::CrateReader& reader);
  // Sets the header version, which must be exactly 4 UTF-16 code units.
  Result<void> set_version(std::string_view text);
  // The column names, or the four default ones when there are none.
  std::vector<std::string> columns() const;

  bool operator==(const SeratoCrate&) const = default;
};

// The bytes of the crate file that SeratoCrate{.tracks = tracks} writes, into
// `out` (emptied first), without copying the tracks into a crate.
void encode_default_crate(const std::vector<std::string>& tracks, std::string& out);

// Where macOS mounts external drives: the root folder, then `names` folder
// names of which the last is the drive's own. Serato sees a track on such a
// drive by its path below the drive, whichever computer mounts it.
struct DriveRoot {
  std::string_view root;
  std::size_t names;
};
inline constexpr DriveRoot kMacosDriveRoots[] = {{"/Volumes/", 1}};
// This build's drives by the path's text. Elsewhere than on macOS a drive can
// be mounted anywhere, and only the mount table tells (CratePaths).
#if defined(__APPLE__)
inline constexpr std::span<const DriveRoot> kDriveRoots = kMacosDriveRoots;
#else
inline constexpr std::span<const DriveRoot> kDriveRoots = {};
#endif

// A track path as crate files store it: forward slashes, no Windows drive
// letter, nothing of a mounted drive's path down to the drive (kDriveRoots).
std::string uniform_track_name(std::string_view path);
// The same form without a copy: a view of the path, or of storage when backslashes were replaced.
std::string_view uniform_track_name(std::string_view path, std::string& storage);
// The same form with the drive roots of a given platform.
std::string uniform_track_name(std::string_view path, std::span<const DriveRoot> drive_roots);
// Number of UTF-16 code units of a UTF-8 text.
std::size_t utf16_len(std::string_view text);

}  // namespace orvale_app_lib::serato::crate_file
