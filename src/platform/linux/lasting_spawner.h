#pragma once

#include <gio/gio.h>

namespace orvale_app_lib::platform {

// Starts `argv` through `launcher` so that the child is killed when the
// program ends, however it ends. Linux sends the parent-death signal when the
// thread that forked the child ends, and the runtime's workers come and go, so
// every child is forked on one thread that lasts as long as the process. With
// `own_group` the child leads a process group of its own, so that whatever it
// starts can be ended with it.
GSubprocess* spawn_ending_with_program(GSubprocessLauncher* launcher, const char* const* argv,
                                       bool own_group, GError** error);

}  // namespace orvale_app_lib::platform
