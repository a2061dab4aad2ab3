#include <gio/gunixmounts.h>

#include <algorithm>
#include <array>

#include "platform/mounts.h"

namespace orvale_app_lib::platform {

namespace {

std::string text_of(const char* text) { return text ? text : ""; }

// GVfs's one FUSE mount, which shows each share the desktop opened as a
// folder of its own ("smb-share:server=nas,share=music").
constexpr std::string_view kGvfsFsType = "fuse.gvfsd-fuse";

// The file systems of removable drives and of network shares: a drive
// wherever it is mounted, whole or by a bind mount of one of its folders.
constexpr std::array<std::string_view, 18> kDriveFsTypes = {
    "vfat",  "msdos",   "exfat", "fuse.exfat", "fuse.fusefat", "ntfs",
    "ntfs3", "fuseblk", "hfs",   "hfsplus",    "cifs",         "smb3",
    "smbfs", "nfs",     "nfs4",  "fuse.sshfs", "sshfs",        kGvfsFsType};

bool is_drive_fs_type(std::string_view type) {
  return std::find(kDriveFsTypes.begin(), kDriveFsTypes.end(), type) != kDriveFsTypes.end();
}

std::string_view without_final_slash(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The bytes of the path below the mount point, by whole components; nothing
// when the path does not lie at or below it.
std::optional<std::string_view> below(std::string_view path, std::string_view mount_point) {
  mount_point = without_final_slash(mount_point);
  if (mount_point == "/") {
    if (!path.starts_with('/')) return std::nullopt;
  } else if (!path.starts_with(mount_point) ||
             (path.size() > mount_point.size() && path[mount_point.size()] != '/')) {
    return std::nullopt;
  } else {
    path.remove_prefix(mount_point.size());
  }
  while (path.starts_with('/')) path.remove_prefix(1);
  return without_final_slash(path);
}

std::string joined(std::string_view folder, std::string_view rest) {
  std::string path(without_final_slash(folder));
  if (rest.empty()) return path;
  if (!path.ends_with('/')) path.push_back('/');
  path.append(rest);
  return path;
}

// The mount that holds the path: the deeper one, and at the same depth the
// later one, which hides the earlier.
const MountEntry* holder_of(std::string_view path, const std::vector<MountEntry>& table) {
  const MountEntry* holder = nullptr;
  for (const MountEntry& mount : table) {
    if (!below(path, mount.mount_point)) continue;
    if (!holder || without_final_slash(mount.mount_point).size() >=
                       without_final_slash(holder->mount_point).size())
      holder = &mount;
  }
  return holder;
}

// The part of the file system a mount shows, without its leading "/".
std::string_view root_below_top(const MountEntry& mount) {
  std::string_view root = mount.root;
  while (root.starts_with('/')) root.remove_prefix(1);
  return without_final_slash(root);
}

bool same_file_system(const MountEntry& a, const MountEntry& b) {
  return a.fs_type == b.fs_type && a.device == b.device;
}

// The mounts of the drive's file system that nothing later hides, latest first.
std::vector<const MountEntry*> shown_mounts_of(const MountEntry& drive,
                                               const std::vector<MountEntry>& table) {
  std::vector<const MountEntry*> mounts;
  for (auto mount = table.rbegin(); mount != table.rend(); ++mount)
    if (same_file_system(*mount, drive) && holder_of(mount->mount_point, table) == &*mount)
      mounts.push_back(&*mount);
  return mounts;
}

// The place of a path inside GVfs's mount: its share's folder is the share's
// top, as the kernel's mount of the same share would be, and the folder's
// name tells the share apart from the others there. Nothing for GVfs's own
// top, which is no share.
std::optional<DrivePlace> share_place(const MountEntry& gvfs, std::string_view rest) {
  if (rest.empty()) return std::nullopt;
  const std::size_t slash = rest.find('/');
  const std::string_view share = rest.substr(0, slash);
  MountEntry top{joined(gvfs.mount_point, share), gvfs.fs_type, std::string(share), "/"};
  return DrivePlace{std::move(top),
                    slash == std::string_view::npos ? "" : std::string(rest.substr(slash + 1))};
}

}  // namespace

std::vector<MountEntry> mount_table() {
  std::vector<MountEntry> table;
  GList* mounts = g_unix_mounts_get(nullptr);
  for (GList* at = mounts; at; at = at->next) {
    auto* entry = static_cast<GUnixMountEntry*>(at->data);
    const char* root = g_unix_mount_get_root_path(entry);
    table.push_back({text_of(g_unix_mount_get_mount_path(entry)),
                     text_of(g_unix_mount_get_fs_type(entry)),
                     text_of(g_unix_mount_get_device_path(entry)), root ? root : "/"});
  }
  g_list_free_full(mounts, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
  return table;
}

bool is_system_mount(const MountEntry& mount) {
  if (without_final_slash(mount.mount_point) == "/") return true;
  if (g_unix_is_system_fs_type(mount.fs_type.c_str()) ||
      g_unix_is_system_device_path(mount.device.c_str()))
    return true;
  if (is_drive_fs_type(mount.fs_type)) return false;
  // A file system of the computer's own disks (ext4, btrfs, …) is a drive
  // only where the desktop shows it as one: mounted whole, outside the
  // system's folders.
  return g_unix_is_mount_path_system_internal(mount.mount_point.c_str()) ||
         !root_below_top(mount).empty();
}

std::optional<DrivePlace> drive_place(std::string_view path, const std::vector<MountEntry>& table) {
  const MountEntry* holder = holder_of(path, table);
  if (!holder || is_system_mount(*holder)) return std::nullopt;
  const std::string_view rest = *below(path, holder->mount_point);
  if (holder->fs_type == kGvfsFsType) return share_place(*holder, rest);
  const std::string_view root = root_below_top(*holder);
  std::string from_top(root);
  if (!root.empty() && !rest.empty()) from_top.push_back('/');
  from_top.append(rest);
  return DrivePlace{*holder, std::move(from_top)};
}

std::optional<std::string> path_on_drive(const MountEntry& drive, std::string_view from_top,
                                         const std::vector<MountEntry>& table) {
  const std::string file = "/" + std::string(from_top);
  const auto through = [&](const MountEntry& mount) -> std::optional<std::string> {
    const std::string shown = "/" + std::string(root_below_top(mount));
    const auto rest = below(file, shown);
    if (!rest) return std::nullopt;
    return joined(mount.mount_point, *rest);
  };
  if (auto path = through(drive)) return path;
  for (const MountEntry* mount : shown_mounts_of(drive, table))
    if (auto path = through(*mount)) return path;
  return std::nullopt;
}

std::optional<std::string> path_on_whole_drive(const DrivePlace& place,
                                               const std::vector<MountEntry>& table) {
  if (root_below_top(place.mount).empty()) return std::nullopt;
  for (const MountEntry* mount : shown_mounts_of(place.mount, table))
    if (root_below_top(*mount).empty()) return joined(mount->mount_point, place.from_top);
  return std::nullopt;
}

}  // namespace orvale_app_lib::platform
