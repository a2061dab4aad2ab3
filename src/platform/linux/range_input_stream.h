#pragma once

#include <gio/gio.h>

namespace orvale_app_lib::platform {

// A stream of the next `length` bytes of `base`, which it takes a reference
// to and closes with itself. Its asynchronous reads run on GIO's threads.
GInputStream* range_input_stream_new(GInputStream* base, goffset length);

}  // namespace orvale_app_lib::platform
