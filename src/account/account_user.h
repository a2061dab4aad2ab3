#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvale_app_lib::account {

// The signed-in user with the DJ profile; read from the service, handed to
// the page unchanged.
struct AccountUser {
  std::string id;
  std::string spotify_id;
  std::optional<std::string> email;
  std::string display_name;
  std::optional<std::string> avatar_url;
  std::optional<std::string> country;
  std::vector<std::string> roles;
  std::string locale;
  std::optional<std::string> last_login_at;
  std::optional<std::string> artist_name;
  std::optional<std::string> city;
  std::optional<std::string> bio;
  std::vector<std::string> music_styles;
  std::vector<std::string> event_types;
  std::optional<std::string> link_instagram;
  std::optional<std::string> link_soundcloud;
  std::optional<std::string> link_mixcloud;
  std::optional<std::string> link_youtube;
  std::optional<std::string> link_website;

  bool operator==(const AccountUser&) const = default;
};

// Service form (camelCase); throws json_read::ReadError.
AccountUser account_user_from_service(const nlohmann::json& value);
// Page form (snake_case), every member written.
nlohmann::ordered_json account_user_to_page(const AccountUser& user);

}  // namespace orvale_app_lib::account
