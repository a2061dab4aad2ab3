#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvale_app_lib::account {

// The profile change the page asks for; a member that holds nothing is left
// unchanged at the service.
struct UpdateProfileRequest {
  std::optional<std::string> artist_name;
  std::optional<std::string> city;
  std::optional<std::string> bio;
  std::optional<std::vector<std::string>> music_styles;
  std::optional<std::vector<std::string>> event_types;
  std::optional<std::string> link_instagram;
  std::optional<std::string> link_soundcloud;
  std::optional<std::string> link_mixcloud;
  std::optional<std::string> link_youtube;
  std::optional<std::string> link_website;

  bool operator==(const UpdateProfileRequest&) const = default;
};

// Page form in (snake_case; absent or null holds nothing); throws
// json_read::ReadError on a wrong type.
UpdateProfileRequest update_profile_request_from_page(const nlohmann::json& value);
// Service form out (camelCase): only the members that hold a value.
nlohmann::ordered_json update_profile_request_to_service(const UpdateProfileRequest& request);

}  // namespace orvale_app_lib::account
