#include "platform/linux/web_view_rendering.h"

#include <glib.h>

namespace orvale_app_lib::platform {

// WebKit's own switch, read by each web process as it starts. Turning the
// web view's hardware acceleration off instead would do as much, but then
// this WebKit's automation screenshots were seen to wait for ever.
void apply_page_rendering(PageRendering rendering) {
  if (rendering == PageRendering::cpu) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", TRUE);
}

}  // namespace orvale_app_lib::platform
