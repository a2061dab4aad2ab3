#pragma once

#include "platform/page_rendering.h"

namespace orvale_app_lib::platform {

// Has the web processes started from now on draw the page as `rendering`
// says: on the CPU, WebKit's Skia paints in memory and never through GL;
// with the GPU, WebKit's own choice stands.
void apply_page_rendering(PageRendering rendering);

}  // namespace orvale_app_lib::platform
