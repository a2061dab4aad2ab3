#pragma once

#include "account/device_info.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::commands {

// This installation as a sign-in describes it; creates and saves the
// installation id the first time.
Result<account::DeviceInfo> current_device_info(const shell::AppHandle& app);

}  // namespace orvale_app_lib::commands
