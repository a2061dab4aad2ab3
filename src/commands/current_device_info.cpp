/*
 * Describes this installation for sign-in, using the installation id kept in the saved settings.
 */
#include "commands/current_device_info.h"

#include "commands/config_dir.h"
#include "config/config_file.h"
#include "http/uuid_v4.h"

namespace orvale_app_lib::commands {

Result<account::DeviceInfo> current_device_info(const shell::AppHandle& app) {
  ORVALE_ASSIGN(auto dir, config_dir(app));
  ORVALE_ASSIGN(auto settings, config::load(dir));
  // The new id is saved before it is used, so later calls reuse it. If saving fails, the error
  // returns.
  if (!settings.installation_id) {
    settings.installation_id = http::new_uuid_v4();
    ORVALE_TRY(config::save(dir, settings));
  }
  return account::DeviceInfo{*settings.installation_id, account::kPlatform, account::kArch,
                             app.package_version()};
}

}  // namespace orvale_app_lib::commands
