#include "platform/helper_process.h"

namespace orvale_app_lib::platform {

Result<HelperCommand> companion_command(const shell::AppHandle& app, std::string_view name) {
  const std::filesystem::path folder = app.executable_dir();
  // Never a program looked up elsewhere: without the executable's own folder
  // there is no companion to run.
  if (folder.empty()) return AppError("the folder of the program's executable is unknown");
  return HelperCommand(folder / std::string(name));
}

}  // namespace orvale_app_lib::platform
