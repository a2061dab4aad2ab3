/*
 * Reads and writes AppConfig, the settings kept in config.json. Reading starts from a
 * default-constructed AppConfig, so a key that is absent keeps its default value.
 * app_config_from_document first refuses a document that repeats any known key, then reads it as
 * app_config_from_json does. Writing puts every key out in a fixed order, with null for empty
 * optionals, and serialize indents the text by two spaces.
 */
#include "config/app_config.h"

#include "json/json_read.h"
#include "json/json_write.h"

namespace orvale_app_lib::config {

namespace jr = json_read;

AppConfig app_config_from_json(const nlohmann::json& value) {
  const auto& obj = jr::require_object(value, "struct AppConfig");
  AppConfig c;
  c.music_library_path = jr::optional_text(obj, "music_library_path");
  c.serato_library_path = jr::optional_text(obj, "serato_library_path");
  c.sort_alphabetically = jr::boolean(obj, "sort_alphabetically", c.sort_alphabetically);
  c.download_destination_path = jr::optional_text(obj, "download_destination_path");
  c.soulseek_username = jr::optional_text(obj, "soulseek_username");
  // 0xFFFF is the largest value a std::uint16_t holds; it is the bound passed before the narrowing
  // cast, and an absent port keeps the default.
  c.slskd_port =
      static_cast<std::uint16_t>(jr::unsigned_in_range(obj, "slskd_port", c.slskd_port, 0xFFFF));
  // Unlike the optional fields, an absent host keeps the default value instead of becoming empty.
  c.slskd_host = jr::text(obj, "slskd_host", c.slskd_host);
  c.soulseek_share_enabled = jr::boolean(obj, "soulseek_share_enabled", c.soulseek_share_enabled);
  c.soulseek_share_path = jr::optional_text(obj, "soulseek_share_path");
  c.installation_id = jr::optional_text(obj, "installation_id");
  c.onboarding_completed = jr::boolean(obj, "onboarding_completed", c.onboarding_completed);
  return c;
}

AppConfig app_config_from_document(const jr::StrictDocument& doc) {
  const auto& obj = jr::require_object(doc.root(), "struct AppConfig");
  // Repeats are checked before reading, because the parsed object keeps only one value for each
  // key.
  doc.refuse_repeats(obj, {"music_library_path", "serato_library_path", "sort_alphabetically",
                           "download_destination_path", "soulseek_username", "slskd_port",
                           "slskd_host", "soulseek_share_enabled", "soulseek_share_path",
                           "installation_id", "onboarding_completed"});
  return app_config_from_json(obj);
}

using json_write::or_null;

nlohmann::ordered_json app_config_to_json(const AppConfig& c) {
  // Starts as an object, so key order follows the assignments below.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["music_library_path"] = or_null(c.music_library_path);
  j["serato_library_path"] = or_null(c.serato_library_path);
  j["sort_alphabetically"] = c.sort_alphabetically;
  j["download_destination_path"] = or_null(c.download_destination_path);
  j["soulseek_username"] = or_null(c.soulseek_username);
  j["slskd_port"] = c.slskd_port;
  j["slskd_host"] = c.slskd_host;
  j["soulseek_share_enabled"] = c.soulseek_share_enabled;
  j["soulseek_share_path"] = or_null(c.soulseek_share_path);
  j["installation_id"] = or_null(c.installation_id);
  j["onboarding_completed"] = c.onboarding_completed;
  return j;
}

std::string serialize(const AppConfig& config) {
  // Indents by two spaces and writes non-ASCII text as it is. Invalid UTF-8 is replaced instead of
  // making dump throw.
  return app_config_to_json(config).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvale_app_lib::config
