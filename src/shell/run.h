#pragma once

#include "platform/desktop_shell.h"

namespace orvale_app_lib {

// The start routine: assembles the shell, builds the context on its own
// thread, then runs the event loop. Never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace orvale_app_lib
