#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "account/account_user.h"

namespace orvale_app_lib::account {

// Answer of the login start.
struct SpotifyAuthUrlResponse {
  std::string url;
  std::string state;
};

// Answer of the code exchange and of the session refresh.
struct LoginResultResponse {
  AccountUser user;
  std::string access_token;
  std::string refresh_token;
};

// Service forms; throw json_read::ReadError.
SpotifyAuthUrlResponse spotify_auth_url_from_service(const nlohmann::json& value);
LoginResultResponse login_result_from_service(const nlohmann::json& value);

}  // namespace orvale_app_lib::account
