#include <gio/gio.h>

#include "platform/linux/gerror_text.h"
#include "platform/mounts.h"
#include "platform/trash.h"

namespace orvale_app_lib::platform {

namespace {

// GIO keeps no Trash on a bind mount: a file that a bound folder of a drive
// shows goes by its path on a mount of the whole drive, where there is one.
std::string trashable_path(const std::string& path) {
  const auto table = mount_table();
  const auto place = drive_place(path, table);
  return place ? path_on_whole_drive(*place, table).value_or(path) : path;
}

}  // namespace

// The freedesktop.org Trash: the file goes to the Trash folder of its volume
// with its .trashinfo record beside it.
Result<void> move_to_trash(const std::string& path) {
  GFile* file = g_file_new_for_path(trashable_path(path).c_str());
  GError* error = nullptr;
  const bool moved = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (moved) return {};
  return AppError(take_trash_error_text(error));
}

}  // namespace orvale_app_lib::platform
