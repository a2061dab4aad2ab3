#pragma once

#include <gio/gio.h>
#include <glib.h>

#include <optional>
#include <string>
#include <string_view>

#include "error/cause_text.h"

namespace orvale_app_lib::platform {

inline std::optional<Cause> cause_of_gio_error(const GError* error) {
  if (error->domain != G_IO_ERROR) return std::nullopt;
  switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
      return Cause::missing;
    case G_IO_ERROR_NO_SPACE:
      return Cause::full_disk;
    case G_IO_ERROR_NOT_DIRECTORY:
      return Cause::not_a_folder;
    case G_IO_ERROR_IS_DIRECTORY:
      return Cause::is_a_folder;
    case G_IO_ERROR_PERMISSION_DENIED:
      return Cause::no_permission;
    case G_IO_ERROR_READ_ONLY:
      return Cause::read_only;
    case G_IO_ERROR_FILENAME_TOO_LONG:
      return Cause::name_too_long;
    case G_IO_ERROR_EXISTS:
      return Cause::name_taken;
    default:
      return std::nullopt;
  }
}

// The error's text for the user, freeing the error; GLib may report a failure
// without one. A failed start keeps GLib's words, which name the program.
inline std::string take_error_text(GError* error) {
  if (!error) return "unknown error";
  std::string text = error->message;
  if (auto cause = cause_of_gio_error(error)) {
    text = cause_text(*cause);
  } else if (error->domain == G_SPAWN_ERROR) {
    if (error->code == G_SPAWN_ERROR_NOENT) text = cause_text(Cause::missing) + ": " + text;
    if (error->code == G_SPAWN_ERROR_ACCES) text = cause_text(Cause::no_permission) + ": " + text;
  }
  g_error_free(error);
  return text;
}

// The errno whose text ends GIO's message ("Unable to trash file …: <the
// system's text>"), where its code, G_IO_ERROR_FAILED for EIO and many more,
// does not tell it.
inline std::optional<int> errno_ending(const GError* error) {
  const std::string_view message = error->message ? error->message : "";
  for (int err = 1; err < 134; ++err) {
    const std::string ending = std::string(": ") + g_strerror(err);
    if (message.ends_with(ending)) return err;
  }
  return std::nullopt;
}

// The Trash's refusals, all in Portuguese: a drive without a Trash folder is
// the common one.
inline std::string take_trash_error_text(GError* error) {
  if (!error) return "A Lixeira recusou o arquivo sem dizer por quê";
  std::string text;
  if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_SUPPORTED) {
    text = cause_text(Cause::trash_unsupported);
  } else if (auto cause = cause_of_gio_error(error)) {
    text = cause_text(*cause);
  } else if (auto err = errno_ending(error)) {
    text = errno_text(*err);
  } else {
    text = "A Lixeira recusou o arquivo sem dizer por quê";
  }
  g_error_free(error);
  return text;
}

}  // namespace orvale_app_lib::platform
