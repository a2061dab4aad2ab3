#pragma once

#include "platform/desktop_shell.h"

namespace orvale_app_lib {

// The start routine: assembles the shell, builds the context on its own
// thread, then runs the event loop. Never returns.
[[noreturn]] void run(int argc, char** argv);

// Run events: on exit and on every close request, stop the slskd session and
// wait for its daemon to end.
void on_run_event(const shell::AppHandle& app, platform::RunEvent event);

}  // namespace orvale_app_lib
