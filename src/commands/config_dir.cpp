/*
 * Hands back the shell's per-user configuration folder path.
 */
#include "commands/config_dir.h"

namespace orvale_app_lib::commands {

Result<std::filesystem::path> config_dir(const shell::AppHandle& app) {
  return app.app_config_dir();
}

}  // namespace orvale_app_lib::commands
