#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "download/slskd/connect_config.h"
#include "error/result.h"
#include "platform/child_process.h"

namespace orvale_app_lib::download::slskd {

// The daemon's configuration file in app_dir. It holds the API key, which
// slskd takes only from its configuration file (web.authentication.api_keys);
// written 0600 before every start.
inline constexpr const char* kDaemonConfigFileName = "slskd.yml";

// The environment variable through which slskd reads the Soulseek password,
// so that it never appears on a command line or in a file.
inline constexpr const char* kPasswordVariable = "SLSKD_SLSK_PASSWORD";

// The daemon's command line after the program: no secret on it, the
// configuration file named with --config.
std::vector<std::string> daemon_arguments(const SlskdConnectConfig& config);

// The YAML text of the configuration file: the API key, for read and write
// use of the API.
std::string daemon_config_text(const std::string& api_key);

// Writes <app_dir>/slskd.yml readable by the user only.
Result<void> write_daemon_config(const SlskdConnectConfig& config);

// Starts the executable with its own folder as working folder, no standard
// streams, the application's environment plus the password variable; the
// process is killed when its handle goes.
Result<std::unique_ptr<platform::ChildProcess>> spawn_local(const std::filesystem::path& binary,
                                                            const SlskdConnectConfig& config);

}  // namespace orvale_app_lib::download::slskd
