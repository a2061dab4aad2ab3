#pragma once

#include <string>
#include <vector>

#include "duplicates/duplicate_records.h"

namespace orvale_app_lib::duplicates {

// Moves each path to the user's Trash in turn; one outcome per path, in order,
// each failure carrying the Trash service's own text. Only an absolute path
// without "." or ".." components or a trailing "/" that names a regular audio
// file itself (a link is not followed) is moved, the links on the way to it
// followed; any other is refused in its outcome.
std::vector<DeleteOutcome> delete_tracks_to_trash(const std::vector<std::string>& paths);

}  // namespace orvale_app_lib::duplicates
