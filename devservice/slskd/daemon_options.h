#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvale_slskd_standin {

// Where a setting came from, lowest precedence first (slskd's own order).
enum class Source { none, environment, config_file, command_line };
const char* source_name(Source source);

// The settings slskd takes from SLSKD_* environment variables, the YAML file
// named by --config, and its command line, merged in that order.
struct DaemonOptions {
  std::string http_ip_address = "127.0.0.1";
  std::uint16_t http_port = 5000;
  std::filesystem::path app_dir;
  std::filesystem::path config_file;  // --config; empty when none was named
  std::filesystem::path downloads_dir;
  std::filesystem::path incomplete_dir;
  std::string content_path = "wwwroot";
  std::vector<std::string> shared;
  bool headless = false, no_https = false, no_version_check = false, is_volatile = false,
       no_share_scan = false;
  std::optional<std::string> slsk_username;
  std::optional<std::string> slsk_password;
  Source username_source = Source::none, password_source = Source::none;
  // web.authentication.api_keys: name -> key. Only the config file has them.
  std::map<std::string, std::string> api_keys;
  // Not slskd's: picks the stand-in's behaviour when given (see README).
  std::optional<std::string> standin_scenario;
};

// Reads argv (without the program name) and the environment; refuses an
// option slskd does not know, a missing value and a config file that does
// not read, with a message.
std::optional<DaemonOptions> read_daemon_options(const std::vector<std::string>& args,
                                                 char** environment, std::string& error);

}  // namespace orvale_slskd_standin
