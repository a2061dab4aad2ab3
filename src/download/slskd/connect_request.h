#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvale_app_lib::download::slskd {

// The argument "request" of connect_soulseek.
struct ConnectSoulseekRequest {
  std::string soulseek_username;
  std::optional<std::string> soulseek_password;  // null, empty or blank keeps the stored one
  bool share_enabled = false;
  std::optional<std::string> share_path;
  std::string host;
  std::uint16_t port = 0;
};

// Reads the record from an object by key (other keys ignored) or from an
// array of its six values in order; throws json_read::ReadError.
ConnectSoulseekRequest connect_request_from_page(const nlohmann::json& value);

}  // namespace orvale_app_lib::download::slskd
