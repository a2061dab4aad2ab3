#include <gio/gio.h>

#include <cerrno>

#include "fs/look_up.h"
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

// The service's failure told by the disk: a move into the Trash can be made
// and still answer an error, and the file has then left its place.
Result<void> judge_refusal(const std::string& path, const struct stat& before, GError* error) {
  const std::string refusal = take_trash_error_text(error);
  const fs::LookUp now = fs::look_up(path, fs::Links::keep);
  if (now.failed())
    return AppError(
        "A Lixeira não recebeu o arquivo (" + refusal +
        "), e não foi possível conferir se ele continua no lugar: " + now.cause().message + ".");
  const bool stayed =
      !now.absent() && now.status().st_dev == before.st_dev && now.status().st_ino == before.st_ino;
  if (stayed) return AppError(refusal);
  return keep_only_restorable(path, before);
}

}  // namespace

// The freedesktop.org Trash: the file goes to the Trash folder of its volume
// with its .trashinfo record beside it. GIO answers success on a drive that
// took the move but not the whole record, and failure for a move that was
// made, so the outcome is judged by the disk.
Result<void> move_to_trash(const std::string& path) {
  const std::string trashed = trashable_path(path);
  const fs::LookUp before = fs::look_up(trashed, fs::Links::keep);
  if (before.failed()) return before.cause();
  if (before.absent()) return AppError::from_errno(ENOENT);
  GFile* file = g_file_new_for_path(trashed.c_str());
  GError* error = nullptr;
  const bool moved = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (!moved) return judge_refusal(trashed, before.status(), error);
  return keep_only_restorable(trashed, before.status());
}

}  // namespace orvale_app_lib::platform
