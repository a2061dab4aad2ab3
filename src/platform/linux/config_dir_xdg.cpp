/*
 * Builds the per-user configuration folder from XDG_CONFIG_HOME, else HOME, else the password
 * entry.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/desktop_shell.h"

namespace orvale_app_lib::platform {

Result<std::string> user_config_dir(const std::string& identifier) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty XDG_CONFIG_HOME is passed over, as the XDG spec asks, so "cfg" falls back
  // to HOME.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/" + identifier;
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0]) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0]) {
    home = pw->pw_dir;
  }
  if (home.empty()) return AppError("unknown path");
  return home + "/.config/" + identifier;
}

}  // namespace orvale_app_lib::platform
