#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvale_app_lib::platform {

// One file system of the mount table.
struct MountEntry {
  std::string mount_point;
  std::string fs_type;
  std::string device;
  // The folder of the file system that is mounted there: "/" for the whole
  // of it, anything else for a bind mount of one of its folders.
  std::string root = "/";
};

// The mount table of this process, in mount order.
std::vector<MountEntry> mount_table();

// Whether the mount is one of the system's own rather than a drive or a
// share: told by its file system, so that a removable drive's or a share's
// counts as a drive wherever it is mounted, bind mounts included; the root
// file system is always the system's own.
bool is_system_mount(const MountEntry& mount);

// Where an absolute path lies on a drive.
struct DrivePlace {
  MountEntry mount;      // the mount that shows the path
  std::string from_top;  // the path from the drive's top, without a leading "/"
};

// The drive place of the absolute path: on the mount listed last at or above
// it, when that is not one of the system's own. The path is taken as it is
// written; links are the caller's to resolve.
std::optional<DrivePlace> drive_place(std::string_view path, const std::vector<MountEntry>& table);

// Where the table shows the file `from_top` of the drive that `drive` mounts:
// through `drive` itself when it shows it, else through another mount of the
// same file system; nothing when no mount shows that part of the drive.
std::optional<std::string> path_on_drive(const MountEntry& drive, std::string_view from_top,
                                         const std::vector<MountEntry>& table);

// Where a mount of the whole of the place's drive shows the same file, for a
// place seen through a mount of part of it; nothing when its own mount shows
// the whole drive or no mount does.
std::optional<std::string> path_on_whole_drive(const DrivePlace& place,
                                               const std::vector<MountEntry>& table);

}  // namespace orvale_app_lib::platform
