#pragma once

#include <functional>

namespace orvale_app_lib::platform {

// Runs `fn` on the GTK main loop (at once when already on it).
void run_on_main(std::function<void()> fn);

}  // namespace orvale_app_lib::platform
