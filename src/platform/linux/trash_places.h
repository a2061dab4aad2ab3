#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "error/result.h"

namespace orvale_app_lib::platform {

// A file as the Trash holds it: where it lies, where its record lies, and
// the path the record is to give it by (whole in the user's own Trash, from
// the drive's top in a drive's).
struct TrashedFile {
  std::string file;
  std::string record;
  std::string recorded_path;
};

// The Trash numbers a name already taken: x.mp3, x.2.mp3, x.3.mp3, the
// number before the first dot; noext, noext.2.
std::string numbered(const std::string& name, int number);

// Where the file that stood at `original` (`before` being what it was there)
// now lies in a Trash, found by what it is rather than by its name, so that
// an older file of the same name is never taken for it; nothing when no
// Trash holds it. A look-up that failed on the way leaves that unknown, and
// is the answer.
Result<std::optional<TrashedFile>> find_trashed(const std::string& original,
                                                const struct stat& before);

}  // namespace orvale_app_lib::platform
