#include <system_error>

#include "commands/slskd_connect_config.h"
#include "download/slskd/daemon_record.h"
#include "download/slskd/install.h"
#include "download/slskd/launch.h"
#include "download/slskd/local_host.h"
#include "download/slskd/port_check.h"
#include "download/slskd/readiness.h"
#include "download/slskd/slskd_state.h"
#include "fs/look_up.h"

namespace orvale_app_lib::download::slskd {

Result<void> SlskdState::connect(const shell::AppHandle& app, SlskdConnectConfig config,
                                 const ProgressReporter& on_progress,
                                 const ConnectOptions& options) {
  Connection c;
  if (is_local_host(config.host)) {
    ORVALE_ASSIGN(c, connect_local(app, config, on_progress, options));
  } else {
    // A remote daemon has its own settings and key; only the address is used.
    c = make_connection(config.host, config.port, "");
    replace(SlskdSession{nullptr, c});
  }
  ORVALE_TRY(wait_until_ready(c, on_progress, options.readiness));
  report(on_progress, ConnectPhase::connected);
  return {};
}

Result<Connection> SlskdState::connect_local(const shell::AppHandle& app,
                                             const SlskdConnectConfig& config,
                                             const ProgressReporter& on_progress,
                                             const ConnectOptions& options) {
  stop();
  report(on_progress, ConnectPhase::checking_installation);
  ORVALE_ASSIGN(const auto binary, binary_path(app));
  // Installed when no executable is there; one that cannot be looked at is
  // said, not written over.
  const fs::LookUp installed = fs::look_up(binary);
  if (installed.failed()) return fs::unreadable(binary, installed.error());
  if (!installed.is(fs::Kind::file)) {
    ORVALE_TRY(install(binary, on_progress, options.release));
  }
  std::error_code ec;
  report(on_progress, ConnectPhase::writing_config);
  for (const auto& dir : {config.app_dir, config.downloads_dir, config.incomplete_dir}) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return AppError::from_io(ec);
  }
  ORVALE_TRY(write_daemon_config(config));
  // A daemon left by an earlier run that ended abnormally holds the port.
  stop_stale_daemon(config, binary, options.stale_daemon);
  ORVALE_TRY(check_port_available(config.host, config.port));
  report(on_progress, ConnectPhase::starting_service);
  ORVALE_ASSIGN(auto child, spawn_local(binary, config));
  record_daemon(config, child->pid());
  auto c = make_connection(config.host, config.port, config.api_key);
  // Finished files are looked for in the daemon's own downloads folder.
  c.downloads_dir = config.downloads_dir;
  replace(SlskdSession{std::move(child), c});
  return c;
}

Result<void> SlskdState::ensure_connected(const shell::AppHandle& app,
                                          const ConnectOptions& options) {
  ORVALE_ASSIGN(auto config, commands::build_slskd_connect_config(app, options.keys));
  if (session_serves()) return {};
  return connect(app, std::move(config), nullptr, options);
}

}  // namespace orvale_app_lib::download::slskd
