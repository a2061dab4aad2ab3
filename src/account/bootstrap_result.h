/*
 * Declares the start-up records: whether the service is available, the signed-in user if the
 * answer has one, feature switches and document versions, an optional update check, and whether
 * terms must be accepted. bootstrap_result_from_service fills them from the service's camelCase
 * JSON, and bootstrap_result_to_page writes them back out as ordered JSON for the page.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "account/account_user.h"

namespace orvale_app_lib::account {

// The defaults describe an unavailable service until a read sets them.
struct ServiceStatus {
  bool available = false;
  std::optional<std::string> maintenance_message;
};

struct BootstrapConfig {
  bool login_enabled = false;
  bool downloads_enabled = false;
  bool soulseek_enabled = false;
  bool youtube_enabled = false;
  bool telemetry_enabled = false;
  std::string terms_version;
  std::string privacy_version;
  std::vector<std::string> experimental_features;
  std::optional<std::string> support_url;
  std::optional<std::string> terms_url;
  std::optional<std::string> privacy_url;
};

struct VersionCheck {
  bool update_available = false;
  bool mandatory = false;
  std::string current_version;
  std::string latest_version;
  std::optional<std::string> minimum_version;
  std::optional<std::string> download_url;
  std::optional<std::string> file_name;
  std::optional<std::uint64_t> file_size;
  std::optional<std::string> checksum;
  std::optional<std::string> release_notes;
  std::optional<std::string> published_at;
};

// The start-up data; the core acts on none of it.
struct BootstrapResult {
  ServiceStatus service;
  // Holds nothing when the answer carries no user.
  std::optional<AccountUser> user;
  BootstrapConfig config;
  // Holds nothing when the answer has no update check.
  std::optional<VersionCheck> version_check;
  bool terms_acceptance_required = false;
};

// Service form (camelCase); throws json_read::ReadError.
BootstrapResult bootstrap_result_from_service(const nlohmann::json& value);
nlohmann::ordered_json bootstrap_result_to_page(const BootstrapResult& result);

}  // namespace orvale_app_lib::account
