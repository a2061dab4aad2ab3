#pragma once

#include <filesystem>

#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::commands {

// The per-user configuration folder; only computed, never created.
Result<std::filesystem::path> config_dir(const shell::AppHandle& app);

}  // namespace orvale_app_lib::commands
