#include "shell/command_dispatcher.h"

#include <memory>

#include "commands/command.h"
#include "shell/async_runtime.h"
#include "shell/serial_queue.h"

namespace orvale_app_lib::shell {

namespace {

Result<std::string> run_guarded(const commands::Command& command,
                                const nlohmann::ordered_json& args, const AppHandle& app) {
  try {
    return commands::answer_text(command, args, app);
  } catch (const std::exception& e) {
    return AppError(e.what());
  }
}

// The commands that rewrite the Serato folder or walk the whole library run
// here: off the main loop, so the window keeps drawing their progress, and
// one at a time, as they ran when they held the main thread.
SerialQueue& serial_commands() {
  // Leaked on purpose: a job may still be running at exit.
  static SerialQueue* queue = new SerialQueue();
  return *queue;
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
  auto job = [owned, command, &app] { owned->respond(run_guarded(*command, owned->args, app)); };
  if (command->runs == commands::Runs::serial) {
    serial_commands().post(std::move(job));
  } else {
    async_runtime::spawn_detached(std::move(job));
  }
  return true;
}

}  // namespace orvale_app_lib::shell
