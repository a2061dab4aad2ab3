#pragma once

#include <string>

#include "error/result.h"

namespace orvale_app_lib::platform {

// Moves one file or folder to the user's Trash by the desktop's own method;
// a failure carries the Trash service's text.
Result<void> move_to_trash(const std::string& path);

}  // namespace orvale_app_lib::platform
