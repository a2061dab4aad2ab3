#pragma once

#include <string>

#include "error/result.h"
#include "platform/linux/trash_places.h"

namespace orvale_app_lib::platform {

// Whether the file's record is one the desktop can put it back by: its
// group, the file's path and the date. A record that is not there, or not
// whole, is no such record; one that is there but could not be read leaves
// that unknown, and is the answer.
Result<bool> record_is_whole(const TrashedFile& trashed, const std::string& original);

// Writes the record the Trash writes ("[Trash Info]", the path escaped as a
// URI path, the local deletion time), through a temporary file renamed over
// whatever broken record stands there, and puts it on the drive.
Result<void> write_record(const TrashedFile& trashed);

}  // namespace orvale_app_lib::platform
