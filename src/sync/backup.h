#pragma once

#include <filesystem>
#include <string>

#include "error/result.h"

namespace orvale_app_lib::sync::backup {

// This run's backup folder name: the local time as "%Y%m%d-%H%M%S".
std::string new_session_id();
// <base>/Orvale/backups/<name>.
std::filesystem::path backup_root(const std::filesystem::path& base, const std::string& name);
// Copies <base>/<relative> into the backup folder under the same relative path;
// a source that is not there is no failure.
Result<void> backup_file(const std::filesystem::path& base, const std::string& name,
                         const std::filesystem::path& relative);

}  // namespace orvale_app_lib::sync::backup
