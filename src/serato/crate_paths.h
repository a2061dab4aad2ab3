#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mounts.h"

namespace orvale_app_lib::serato::crate_file {

// How the tracks of one music folder are named in crate files, and the files
// those names lead back to. A track on a drive (a mount that is not one of
// the system's own) is named by its path from the drive's top, as Serato on
// the Mac or the PC that the drive goes to finds it, also where only a folder
// of the drive is mounted; any other track by its absolute path.
class CratePaths {
 public:
  // The music folder's drive, from the mount table as it is now: read once
  // for a whole walk, never once per track.
  static CratePaths of_library(const std::string& music_folder);
  // `real_music_folder` is the music folder with its links resolved.
  CratePaths(const std::string& music_folder, const std::string& real_music_folder,
             std::vector<platform::MountEntry> mounts);

  // A track's path in crate form (uniform_track_name included).
  std::string crate_form(std::string path) const;
  // The file that a crate-form path names; nothing for a path from a drive's
  // top when the music folder lies on no drive, or when no mount shows that
  // part of its drive.
  std::optional<std::string> file_of(std::string_view listed) const;

 private:
  std::string given_;                          // the music folder as given, without a final slash
  std::optional<platform::MountEntry> drive_;  // the mount of its drive, when it lies on one
  std::string below_top_;  // the music folder from the drive's top ("" at the top)
  std::vector<platform::MountEntry> mounts_;
};

}  // namespace orvale_app_lib::serato::crate_file
