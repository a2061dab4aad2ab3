#pragma once

#include <filesystem>

#include "config/app_config.h"
#include "error/result.h"

namespace orvale_app_lib::config {

// Reads <dir>/config.json; a missing file is the defaults, anything else that
// fails to read or parse is an error.
Result<AppConfig> load(const std::filesystem::path& config_dir);
// Creates the folder and overwrites <dir>/config.json with the whole record.
Result<void> save(const std::filesystem::path& config_dir, const AppConfig& config);

}  // namespace orvale_app_lib::config
