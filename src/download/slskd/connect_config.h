#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orvale_app_lib::download::slskd {

// The keychain entries of the Soulseek password and of the daemon's API key.
struct SecretKeys {
  std::string password = "soulseek_password";
  std::string api_key = "slskd_api_key";
};

// Everything needed to launch or attach slskd; built afresh before every
// connect and only read afterwards.
struct SlskdConnectConfig {
  std::string host;  // as stored, not trimmed
  std::uint16_t port = 0;
  std::string username;  // as stored, not trimmed
  std::string password;
  std::string api_key;
  std::filesystem::path app_dir;
  std::filesystem::path downloads_dir;
  std::filesystem::path incomplete_dir;
  bool share_enabled = false;
  std::optional<std::string> share_path;
};

}  // namespace orvale_app_lib::download::slskd
