#include <gio/gio.h>

#include "platform/linux/gerror_text.h"
#include "platform/trash.h"

namespace orvale_app_lib::platform {

// The freedesktop.org Trash: the file goes to the Trash folder of its volume
// with its .trashinfo record beside it.
Result<void> move_to_trash(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  const bool moved = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (moved) return {};
  return AppError(take_trash_error_text(error));
}

}  // namespace orvale_app_lib::platform
