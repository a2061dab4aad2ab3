#pragma once

#include <sys/stat.h>

#include <string>

#include "error/result.h"

namespace orvale_app_lib::platform {

// After the Trash service said it moved `original` (which `before` is the
// stat of): succeeds when the file lies in a Trash with a whole record of
// where it came from and when, the one thing that lets the desktop put it
// back. Otherwise the file goes back where it was, the broken record goes,
// and the answer says why, in Portuguese.
Result<void> keep_only_restorable(const std::string& original, const struct stat& before);

}  // namespace orvale_app_lib::platform
