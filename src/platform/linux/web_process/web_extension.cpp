// Loaded by the web view's web processes: lets their media player stream the
// resource protocol's files.
#include <gst/gst.h>
#include <webkit2/webkit-web-extension.h>

#include "platform/linux/web_process/resource_media_source.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  // WebKit initialises GStreamer itself on first use; a second call is a
  // no-op, so doing it first here changes nothing but the order.
  if (gst_init_check(nullptr, nullptr, nullptr))
    orvale_app_lib::platform::register_resource_media_source();
}
