#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/linux/gerror_text.h"
#include "platform/linux/trash_record.h"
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
// with its .trashinfo record beside it. GIO answers success on a drive that
// took the move but not the whole record, so the record is checked.
Result<void> move_to_trash(const std::string& path) {
  const std::string trashed = trashable_path(path);
  struct stat before {};
  if (::lstat(trashed.c_str(), &before) != 0) return AppError::from_errno(errno);
  GFile* file = g_file_new_for_path(trashed.c_str());
  GError* error = nullptr;
  const bool moved = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (!moved) return AppError(take_trash_error_text(error));
  return keep_only_restorable(trashed, before);
}

}  // namespace orvale_app_lib::platform
