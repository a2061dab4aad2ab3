#pragma once

#include <string_view>

namespace orvale_app_lib::fs {

// A folder that a system keeps on a drive for itself (trash, search index,
// file events, restore points, recovered fragments): never music, never a crate, never a duplicate.
// The freedesktop trash of a user is ".Trash-<uid>".
bool is_drive_system_folder(std::string_view name);

}  // namespace orvale_app_lib::fs
