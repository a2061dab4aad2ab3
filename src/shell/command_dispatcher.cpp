#include "shell/command_dispatcher.h"

#include <memory>

#include "commands/command.h"
#include "shell/async_runtime.h"

namespace orvale_app_lib::shell {

std::string command_not_found(const std::string& name) { return "Command " + name + " not found"; }

namespace {

Result<nlohmann::ordered_json> run_guarded(const commands::Command& command,
                                           const nlohmann::ordered_json& args,
                                           const AppHandle& app) {
  try {
    return command.run(args, app);
  } catch (const std::exception& e) {
    return AppError(e.what());
  }
}

}  // namespace

bool command_dispatcher(Invocation inv, const AppHandle& app) {
  const commands::Command* command = nullptr;
  for (const auto& c : commands::command_table()) {
    if (c.name == inv.cmd) {
      command = &c;
      break;
    }
  }
  if (!command) return false;
  if (command->runs == commands::Runs::main) {
    inv.respond(run_guarded(*command, inv.args, app));
    return true;
  }
  auto owned = std::make_shared<Invocation>(std::move(inv));
  async_runtime::spawn_detached(
      [owned, command, &app] { owned->respond(run_guarded(*command, owned->args, app)); });
  return true;
}

}  // namespace orvale_app_lib::shell
