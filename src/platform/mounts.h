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

// Whether the mount is one of the system's own, as the desktop tells them
// apart from the drives and shares it shows the user: the root file system,
// the kernel's and the system's folders, memory file systems, bind mounts.
bool is_system_mount(const MountEntry& mount);

// The mount point of the drive that holds the absolute path: the mount
// listed last at or above it, when that is not one of the system's own.
// The path is taken as it is written; links are the caller's to resolve.
std::optional<std::string> drive_mount_point(std::string_view path,
                                             const std::vector<MountEntry>& table);

}  // namespace orvale_app_lib::platform
