#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "error/result.h"

namespace orvale_app_lib::sync::reorganize {

// One requested move of a file or folder inside the music folder.
struct CrateFileOperation {
  std::string from;
  std::string to;
  // The one name the user gave the moved file or folder, which `to` ends in;
  // without it the last name of `to` as sent is taken for it.
  std::optional<std::string> name = std::nullopt;
};

// A track the user added to a crate beyond its folder's own tracks, named as
// the crate and the track are once the whole batch is made.
struct CrateReferenceAddition {
  std::string track_path;
  std::string crate_file_name;
};

// Checks the whole batch on names first, then makes the moves as single
// renames in an order that lets each one be made, saving the crate references,
// the additions among them, in step with every move. Nothing is undone after a
// failure.
Result<void> apply_reorganization(const std::string& music_folder, const std::string& serato_folder,
                                  const std::vector<CrateFileOperation>& operations,
                                  const std::vector<CrateReferenceAddition>& additions = {});

// The requested path normalised, when it is absolute and inside the root.
Result<std::filesystem::path> ensure_within_root(const std::filesystem::path& root,
                                                 const std::string& requested);
// "." and ".." resolved without touching the disk.
std::filesystem::path normalize_lexically(const std::filesystem::path& path);
// The closing sentence of a failure part-way through a batch, with a
// leading space: how many of its changes were made.
std::string changes_made(std::size_t done, std::size_t total);
// The components of a relative path as texts (invalid UTF-8 replaced).
std::vector<std::string> relative_segments(const std::filesystem::path& relative);

}  // namespace orvale_app_lib::sync::reorganize
