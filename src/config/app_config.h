#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "json/strict_document.h"

namespace orvale_app_lib::config {

// The persistent settings, stored whole as config.json. Field order is the
// key order of every text written from it.
struct AppConfig {
  std::optional<std::string> music_library_path;
  std::optional<std::string> serato_library_path;
  bool sort_alphabetically = true;
  std::optional<std::string> download_destination_path;
  std::optional<std::string> soulseek_username;
  std::uint16_t slskd_port = 5030;
  std::string slskd_host = "127.0.0.1";
  bool soulseek_share_enabled = false;
  std::optional<std::string> soulseek_share_path;
  std::optional<std::string> installation_id;
  bool onboarding_completed = false;

  bool operator==(const AppConfig&) const = default;
};

// Throws json_read::ReadError on a wrong type or an out-of-range port.
AppConfig app_config_from_json(const nlohmann::json& value);
// The same for a whole file's text, which also may not give a key twice.
AppConfig app_config_from_document(const json_read::StrictDocument& doc);
nlohmann::ordered_json app_config_to_json(const AppConfig& config);
// The written form: two-space pretty JSON, no line feed after the final "}".
std::string serialize(const AppConfig& config);

}  // namespace orvale_app_lib::config
