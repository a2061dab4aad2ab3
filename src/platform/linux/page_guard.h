#pragma once

#include <webkit2/webkit2.h>

namespace orvale_app_lib::platform {

// Whether `uri` is one of the application's own pages (orvale://localhost/…).
bool is_own_page(const char* uri);

// Keeps the view on the application's own page: navigations of the window or
// of a frame to any other address and new windows are refused, and drags that
// come from outside the view are refused before the page sees them, so a
// dropped file neither reaches the page nor replaces it. Drags inside the
// page keep working.
void guard_view(WebKitWebView* view);

}  // namespace orvale_app_lib::platform
