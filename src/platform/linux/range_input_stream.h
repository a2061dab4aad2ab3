#pragma once

#include <gio/gio.h>

namespace orvale_app_lib::platform {

// A stream of `length` bytes of the open file `fd` from `offset`; it owns the
// descriptor and closes it with itself. Its asynchronous reads run on GIO's
// worker threads, a large block at a time, so a caller on the main loop that
// asks for little at once only copies from memory between blocks.
GInputStream* range_input_stream_new(int fd, goffset offset, goffset length);

}  // namespace orvale_app_lib::platform
