/*
 * Reads the bootstrap answer from the service's camelCase JSON into a BootstrapResult and writes
 * it back out in the page's snake_case JSON. The reader is split by part (service status,
 * configuration, version check), and account_user_from_service handles the user. Each part has a
 * to_page overload that the page writer combines. Required members throw when missing or mistyped,
 * and optional parts become empty optionals that are written as null.
 */
#include "account/bootstrap_result.h"

#include "account/page_json.h"
#include "account/wire_read.h"
#include "json/json_read.h"

namespace orvale_app_lib::account {

namespace {

using namespace wire_read;
using json_read::optional_text;
using json_read::required_text;

// available is required; maintenanceMessage may be absent and is then left empty.
ServiceStatus service_status_from_service(const Json& value) {
  const auto& o = object(value, "struct ServiceStatus");
  return {required_bool(o, "available"), optional_text(o, "maintenanceMessage")};
}

// All five feature switches and both document versions are required; the three links are optional.
BootstrapConfig bootstrap_config_from_service(const Json& value) {
  const auto& o = object(value, "struct BootstrapConfig");
  BootstrapConfig c;
  c.login_enabled = required_bool(o, "loginEnabled");
  c.downloads_enabled = required_bool(o, "downloadsEnabled");
  c.soulseek_enabled = required_bool(o, "soulseekEnabled");
  c.youtube_enabled = required_bool(o, "youtubeEnabled");
  c.telemetry_enabled = required_bool(o, "telemetryEnabled");
  c.terms_version = required_text(o, "termsVersion");
  c.privacy_version = required_text(o, "privacyVersion");
  c.experimental_features = json_read::text_list(o, "experimentalFeatures");
  c.support_url = optional_text(o, "supportUrl");
  c.terms_url = optional_text(o, "termsUrl");
  c.privacy_url = optional_text(o, "privacyUrl");
  return c;
}

// Only the two flags and the current and latest versions are required; all download details may be
// absent.
VersionCheck version_check_from_service(const Json& value) {
  const auto& o = object(value, "struct VersionCheck");
  VersionCheck v;
  v.update_available = required_bool(o, "updateAvailable");
  v.mandatory = required_bool(o, "mandatory");
  v.current_version = required_text(o, "currentVersion");
  v.latest_version = required_text(o, "latestVersion");
  v.minimum_version = optional_text(o, "minimumVersion");
  v.download_url = optional_text(o, "downloadUrl");
  v.file_name = optional_text(o, "fileName");
  // fileSize is read as an unsigned 64-bit count instead of text.
  v.file_size = optional_u64(o, "fileSize");
  v.checksum = optional_text(o, "checksum");
  v.release_notes = optional_text(o, "releaseNotes");
  v.published_at = optional_text(o, "publishedAt");
  return v;
}

// These overloads mirror the readers member for member, renaming camelCase keys to snake_case in a
// fixed order.
nlohmann::ordered_json to_page(const ServiceStatus& s) {
  nlohmann::ordered_json j;
  j["available"] = s.available;
  j["maintenance_message"] = or_null(s.maintenance_message);
  return j;
}

nlohmann::ordered_json to_page(const BootstrapConfig& c) {
  nlohmann::ordered_json j;
  j["login_enabled"] = c.login_enabled;
  j["downloads_enabled"] = c.downloads_enabled;
  j["soulseek_enabled"] = c.soulseek_enabled;
  j["youtube_enabled"] = c.youtube_enabled;
  j["telemetry_enabled"] = c.telemetry_enabled;
  j["terms_version"] = c.terms_version;
  j["privacy_version"] = c.privacy_version;
  j["experimental_features"] = c.experimental_features;
  j["support_url"] = or_null(c.support_url);
  j["terms_url"] = or_null(c.terms_url);
  j["privacy_url"] = or_null(c.privacy_url);
  return j;
}

nlohmann::ordered_json to_page(const VersionCheck& v) {
  nlohmann::ordered_json j;
  j["update_available"] = v.update_available;
  j["mandatory"] = v.mandatory;
  j["current_version"] = v.current_version;
  j["latest_version"] = v.latest_version;
  j["minimum_version"] = or_null(v.minimum_version);
  j["download_url"] = or_null(v.download_url);
  j["file_name"] = or_null(v.file_name);
  // An absent size is written as null, not as 0, so the page can tell an unknown size from an
  // empty file.
  j["file_size"] = or_null(v.file_size);
  j["checksum"] = or_null(v.checksum);
  j["release_notes"] = or_null(v.release_notes);
  j["published_at"] = or_null(v.published_at);
  return j;
}

}  // namespace

// service, config and termsAcceptanceRequired must be present, while user and versionCheck may be
// left out: an anonymous answer without "user" leaves r.user empty.
BootstrapResult bootstrap_result_from_service(const nlohmann::json& value) {
  const auto& o = object(value, "struct BootstrapResult");
  BootstrapResult r;
  r.service = service_status_from_service(required_member(o, "service"));
  // optional_member returns a pointer, and a null pointer leaves the optional unset.
  if (const Json* user = optional_member(o, "user")) r.user = account_user_from_service(*user);
  r.config = bootstrap_config_from_service(required_member(o, "config"));
  if (const Json* check = optional_member(o, "versionCheck")) {
    r.version_check = version_check_from_service(*check);
  }
  // Read last, so a missing flag throws only after every earlier part has parsed.
  r.terms_acceptance_required = required_bool(o, "termsAcceptanceRequired");
  return r;
}

// Writes every key even when its part is absent, so the page always gets the same five keys.
nlohmann::ordered_json bootstrap_result_to_page(const BootstrapResult& r) {
  nlohmann::ordered_json j;
  j["service"] = to_page(r.service);
  // An answer without a user becomes "user": null here, not a missing key.
  j["user"] = r.user ? account_user_to_page(*r.user) : nlohmann::ordered_json(nullptr);
  j["config"] = to_page(r.config);
  // A missing version check becomes null in the same way, keeping the key present.
  j["version_check"] =
      r.version_check ? to_page(*r.version_check) : nlohmann::ordered_json(nullptr);
  j["terms_acceptance_required"] = r.terms_acceptance_required;
  return j;
}

}  // namespace orvale_app_lib::account
