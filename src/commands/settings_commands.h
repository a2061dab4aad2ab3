/*
 * Declares the settings commands' functions: reading and saving the config, reporting which
 * credentials are stored, and a blocking folder picker.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "config/app_config.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::commands {

// Each flag only says whether that secret entry holds a value; the values themselves are never
// returned.
struct CredentialsStatus {
  bool orvale_logged_in = false;
  bool soulseek_password_set = false;
};
nlohmann::ordered_json credentials_status_to_json(const CredentialsStatus& s);

Result<config::AppConfig> get_config(const shell::AppHandle& app);
Result<void> save_config(const shell::AppHandle& app, const config::AppConfig& config);
Result<CredentialsStatus> get_credentials_status();

// Blocks the calling task until the dialog answers; never fails.
std::optional<std::string> pick_folder(const shell::AppHandle& app, const std::string& title,
                                       const std::optional<std::string>& start = std::nullopt);

}  // namespace orvale_app_lib::commands
