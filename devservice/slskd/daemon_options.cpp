/*
 * Builds the daemon's settings by merging, in rising precedence, SLSKD_* environment variables,
 * the YAML config file and the command line. The command line is parsed first into a separate
 * DaemonOptions, because it names the app folder and config file that must be known before the
 * file is read. After the file is merged, the command-line values are copied over the result. The
 * app, downloads and incomplete folders get defaults last, once the app folder is settled. Every
 * failure returns nothing and leaves a message in `error`.
 */
#include "devservice/slskd/daemon_options.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "devservice/slskd/yaml_subset.h"

namespace orvale_slskd_standin {

namespace {

// The whole text must be decimal digits giving 1 to 65535: "8080" passes, while "0", "70000",
// "80x" and an empty string fail. A sign also fails, since from_chars for an unsigned type takes
// none.
bool parse_port(const std::string& text, std::uint16_t& port) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
    return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// Walks nested object keys from the root. It gives null as soon as a step is not an object or
// lacks the key, and gives the root itself when no keys are given.
const nlohmann::json* path_in(const nlohmann::json& root, std::initializer_list<const char*> keys) {
  const nlohmann::json* at = &root;
  for (const char* k : keys) {
    if (!at->is_object() || !at->contains(k)) return nullptr;
    at = &(*at)[k];
  }
  return at;
}

bool read_config_file(DaemonOptions& o, std::string& error) {
  std::ifstream in(o.config_file);
  if (!in) {
    error = "cannot read the configuration file " + o.config_file.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // On a parse failure `error` holds the parser's message, which is then prefixed with the file's
  // name.
  auto yaml = parse_yaml_mapping(text.str(), error);
  if (!yaml) {
    error = o.config_file.string() + ": " + error;
    return false;
  }
  // Only a string value is taken, and it replaces any value that came from the environment.
  if (auto* v = path_in(*yaml, {"soulseek", "username"}); v && v->is_string()) {
    o.slsk_username = v->get<std::string>();
    o.username_source = Source::config_file;
  }
  if (auto* v = path_in(*yaml, {"soulseek", "password"}); v && v->is_string()) {
    o.slsk_password = v->get<std::string>();
    o.password_source = Source::config_file;
  }
  if (auto* keys = path_in(*yaml, {"web", "authentication", "api_keys"});
      keys && keys->is_object()) {
    for (const auto& [name, entry] : keys->items()) {
      // One bad entry fails the whole file read, even if earlier keys were already stored. An
      // entry that is not an object, or that has no string "key", fails the same way as a key of
      // the wrong length.
      const auto* key = path_in(entry, {"key"});
      // slskd demands keys of 16 to 255 characters.
      if (!key || !key->is_string() || key->get<std::string>().size() < 16 ||
          key->get<std::string>().size() > 255) {
        error = "API key '" + name + "' must be 16 to 255 characters";
        return false;
      }
      o.api_keys[name] = key->get<std::string>();
    }
  }
  return true;
}

}  // namespace

// The final return covers a value outside the listed enumerators, since the switch has no default.
const char* source_name(Source source) {
  switch (source) {
    case Source::none:
      return "none";
    case Source::environment:
      return "environment";
    case Source::config_file:
      return "config_file";
    case Source::command_line:
      return "command_line";
  }
  return "none";
}

std::optional<DaemonOptions> read_daemon_options(const std::vector<std::string>& args,
                                                 char** environment, std::string& error) {
  DaemonOptions o;
  // Entries without '=' are skipped. The split is at the first '=', so a value may itself contain
  // '='. A variable that appears twice keeps its last value.
  for (char** e = environment; e && *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = entry.substr(0, eq), value = entry.substr(eq + 1);
    if (name == "SLSKD_SLSK_USERNAME") {
      o.slsk_username = value;
      o.username_source = Source::environment;
    } else if (name == "SLSKD_SLSK_PASSWORD") {
      o.slsk_password = value;
      o.password_source = Source::environment;
    } else if (name == "SLSKD_CONFIG") {
      o.config_file = value;
    } else if (name == "SLSKD_APP_DIR") {
      o.app_dir = value;
    }
  }

  // First pass: the command line, kept aside so that it wins over the file.
  DaemonOptions cli;
  // Kept as optionals because, unlike the other command-line values, they must be applied before
  // the config file is read.
  std::optional<std::string> cli_config, cli_app_dir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument as this option's value. At the end of argv it sets the error and
    // fails, so "--http-port" given last is refused.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      cli.headless = true;
    } else if (a == "--no-https") {
      cli.no_https = true;
    } else if (a == "--no-version-check") {
      cli.no_version_check = true;
    } else if (a == "--volatile") {
      cli.is_volatile = true;
    } else if (a == "--no-share-scan") {
      cli.no_share_scan = true;
    } else if (a == "--http-ip-address") {
      if (!value(cli.http_ip_address)) return std::nullopt;
    } else if (a == "--http-port" || a == "-l") {
      if (!value(v)) return std::nullopt;
      if (!parse_port(v, cli.http_port)) {
        error = "invalid HTTP port: " + v;
        return std::nullopt;
      }
    } else if (a == "--slsk-username") {
      if (!value(v)) return std::nullopt;
      cli.slsk_username = v;
    } else if (a == "--slsk-password") {
      if (!value(v)) return std::nullopt;
      cli.slsk_password = v;
    } else if (a == "--app-dir" || a == "-a") {
      if (!value(v)) return std::nullopt;
      cli_app_dir = v;
    } else if (a == "--config" || a == "-c") {
      if (!value(v)) return std::nullopt;
      cli_config = v;
    } else if (a == "--downloads" || a == "-o") {
      if (!value(v)) return std::nullopt;
      cli.downloads_dir = v;
    } else if (a == "--incomplete") {
      if (!value(v)) return std::nullopt;
      cli.incomplete_dir = v;
    } else if (a == "--content-path") {
      if (!value(cli.content_path)) return std::nullopt;
    } else if (a == "--shared" || a == "-s") {
      if (!value(v)) return std::nullopt;
      cli.shared.push_back(v);
    } else if (a == "--standin-scenario") {
      if (!value(v)) return std::nullopt;
      cli.standin_scenario = v;
    } else {
      error = "unknown option: " + a;
      return std::nullopt;
    }
  }

  // Applied before the file read, so a --config on the command line replaces SLSKD_CONFIG as the
  // file that is read.
  if (cli_app_dir) o.app_dir = *cli_app_dir;
  if (cli_config) o.config_file = *cli_config;
  // The file is read only when some source named it, and its credentials then override the
  // environment's.
  if (!o.config_file.empty() && !read_config_file(o, error)) return std::nullopt;

  o.headless = cli.headless;
  o.no_https = cli.no_https;
  o.no_version_check = cli.no_version_check;
  o.is_volatile = cli.is_volatile;
  o.no_share_scan = cli.no_share_scan;
  o.http_ip_address = cli.http_ip_address;
  o.http_port = cli.http_port;
  o.content_path = cli.content_path;
  o.shared = cli.shared;
  o.standin_scenario = cli.standin_scenario;
  // A command-line username or password wins over both the file and the environment, and records
  // its source.
  if (cli.slsk_username) {
    o.slsk_username = cli.slsk_username;
    o.username_source = Source::command_line;
  }
  if (cli.slsk_password) {
    o.slsk_password = cli.slsk_password;
    o.password_source = Source::command_line;
  }
  if (o.app_dir.empty()) {
    const char* home = std::getenv("HOME");
    // With HOME unset this falls back to a path relative to the working folder,
    // "./.local/share/slskd".
    o.app_dir = std::filesystem::path(home ? home : ".") / ".local/share/slskd";
  }
  // Resolved after the app folder, so a default like app_dir/downloads follows an app folder set
  // by any source.
  o.downloads_dir = cli.downloads_dir.empty() ? o.app_dir / "downloads" : cli.downloads_dir;
  o.incomplete_dir = cli.incomplete_dir.empty() ? o.app_dir / "incomplete" : cli.incomplete_dir;
  return o;
}

}  // namespace orvale_slskd_standin
