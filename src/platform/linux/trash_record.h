#pragma once

#include <sys/stat.h>

#include <string>

#include "error/result.h"

namespace orvale_app_lib::platform {

// Once the file left `original` (where `before` is what it was) on its way
// to the Trash, whatever the Trash service answered: succeeds when the file
// lies in a Trash with a whole record of where it came from and when, the
// one thing that lets the desktop put it back, writing that record where the
// service left none or a broken one. Otherwise the file goes back where it
// was, the broken record goes, and the answer says why, in Portuguese. A
// look that failed leaves everything as it is and says what could not be read.
Result<void> keep_only_restorable(const std::string& original, const struct stat& before);

}  // namespace orvale_app_lib::platform
