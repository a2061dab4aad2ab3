#pragma once

#include <glib.h>

#include <string>

namespace orvale_app_lib::platform {

// The error's message, freeing the error; GLib may report a failure without one.
inline std::string take_error_text(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

}  // namespace orvale_app_lib::platform
