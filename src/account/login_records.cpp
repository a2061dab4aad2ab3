/*
 * Reads the two sign-in answers from the service's JSON. The value must be an object and the
 * required members must be present, or the readers throw json_read::ReadError.
 */
#include "account/login_records.h"

#include "account/wire_read.h"
#include "json/json_read.h"

namespace orvale_app_lib::account {

SpotifyAuthUrlResponse spotify_auth_url_from_service(const nlohmann::json& value) {
  const auto& o = wire_read::object(value, "struct SpotifyAuthUrlResponse");
  return {json_read::required_text(o, "url"), json_read::required_text(o, "state")};
}

LoginResultResponse login_result_from_service(const nlohmann::json& value) {
  const auto& o = wire_read::object(value, "struct LoginResultResponse");
  LoginResultResponse r;
  // The nested user is read first, so a missing or malformed user throws before the tokens are
  // read.
  r.user = account_user_from_service(wire_read::required_member(o, "user"));
  r.access_token = json_read::required_text(o, "accessToken");
  r.refresh_token = json_read::required_text(o, "refreshToken");
  return r;
}

}  // namespace orvale_app_lib::account
