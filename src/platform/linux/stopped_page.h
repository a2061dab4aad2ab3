#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace orvale_app_lib::platform {

// What the window shows in place of a page that stopped and could not be
// loaded again: a native message that says so, with a button to try again
// and one to close the window. Each button answers through its callback on
// the main thread.
GtkWidget* stopped_page_new(std::function<void()> try_again, std::function<void()> close);

// Puts the keyboard on the page's first button, so that Enter tries again.
void stopped_page_focus(GtkWidget* page);

}  // namespace orvale_app_lib::platform
