#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "error/result.h"
#include "shell/app_handle.h"
#include "shell/command_dispatcher.h"

namespace orvale_app_lib::platform {

enum class RunEvent { exit, window_close_requested, other };

using CommandHandler = std::function<bool(shell::Invocation, const shell::AppHandle&)>;
using RunEventHandler = std::function<void(const shell::AppHandle&, RunEvent)>;

// The running application: one window, its event loop, and the services the
// core asks of the shell.
class DesktopApp : public shell::AppHandle {
 public:
  // Opens the window and runs the event loop; returns the process exit status.
  virtual int run(RunEventHandler on_run_event) = 0;
};

// Assembles the shell in the start-up order: services, shared state, the
// command handler, then the application from the context.
class DesktopShellBuilder {
 public:
  DesktopShellBuilder(int argc, char** argv);
  ~DesktopShellBuilder();

  DesktopShellBuilder& plugin_url_opener();
  DesktopShellBuilder& plugin_dialog();
  DesktopShellBuilder& plugin_helper_runner();
  template <typename T>
  DesktopShellBuilder& manage(std::shared_ptr<T> state) {
    states().manage(std::move(state));
    return *this;
  }
  DesktopShellBuilder& invoke_handler(CommandHandler handler);
  Result<std::unique_ptr<DesktopApp>> build(context::AppContext context);

 private:
  shell::StateRegistry& states();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The per-user configuration folder: $XDG_CONFIG_HOME (else ~/.config) joined
// with the identifier; "unknown path" without a home folder.
Result<std::string> user_config_dir(const std::string& identifier);

}  // namespace orvale_app_lib::platform
