#pragma once

#include <cerrno>

namespace orvale_app_lib::fs {

// Whether an error met while opening or listing a folder, or looking up one
// of its entries, says the thing is gone or never was a folder (a dangling or
// looping link), rather than that it is there but could not be read, as on a
// failing or pulled drive or without permission.
inline bool means_gone(int err) { return err == ENOENT || err == ENOTDIR || err == ELOOP; }

}  // namespace orvale_app_lib::fs
