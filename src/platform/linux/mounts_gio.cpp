#include <gio/gunixmounts.h>

#include "platform/mounts.h"

namespace orvale_app_lib::platform {

namespace {

std::string text_of(const char* text) { return text ? text : ""; }

// Whether the path is the mount point or lies below it, by whole components.
bool lies_at_or_below(std::string_view path, std::string_view mount_point) {
  while (mount_point.size() > 1 && mount_point.back() == '/') mount_point.remove_suffix(1);
  if (mount_point == "/") return path.starts_with('/');
  if (!path.starts_with(mount_point)) return false;
  return path.size() == mount_point.size() || path[mount_point.size()] == '/';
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

// GIO's own judgement of a mount entry, made from the same four texts, so
// that a table given by a test is judged as the live one.
bool is_system_mount(const MountEntry& mount) {
  return g_unix_is_system_fs_type(mount.fs_type.c_str()) ||
         g_unix_is_system_device_path(mount.device.c_str()) ||
         g_unix_is_mount_path_system_internal(mount.mount_point.c_str()) ||
         (!mount.root.empty() && mount.root != "/");
}

std::optional<std::string> drive_mount_point(std::string_view path,
                                             const std::vector<MountEntry>& table) {
  const MountEntry* holder = nullptr;
  for (const MountEntry& mount : table) {
    if (!lies_at_or_below(path, mount.mount_point)) continue;
    // The deeper mount holds the path; at the same depth, the later one hides the earlier.
    if (!holder || mount.mount_point.size() >= holder->mount_point.size()) holder = &mount;
  }
  if (!holder || is_system_mount(*holder)) return std::nullopt;
  std::string top = holder->mount_point;
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  return top;
}

}  // namespace orvale_app_lib::platform
