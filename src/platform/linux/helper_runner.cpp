/*
 * Runs a named companion program off the calling thread and replies through the callback with
 * either an error or its exit code and output.
 */
#include "platform/helper_process.h"
#include "platform/linux/gtk_desktop_app.h"
#include "shell/async_runtime.h"

namespace orvale_app_lib::platform {

void execute_companion(const shell::AppHandle& app, const std::string& name,
                       const std::vector<std::string>& args, Reply reply) {
  auto command = companion_command(app, name);
  if (!command) return reply(command.error());
  command->args(args);
  // Command and reply are moved into the task, so this returns before the program ends, and each
  // path calls reply once.
  async_runtime::spawn_detached([command = std::move(*command), reply = std::move(reply)] {
    // A missing exit code, as when the program ended by a signal, is sent as -1.
    auto out = command.output();
    if (!out) return reply(out.error());
    // Invalid UTF-8 is replaced when the reply is written out.
    reply(nlohmann::ordered_json{{"code", out->exit_code.value_or(-1)},
                                 {"stdout", out->stdout_bytes},
                                 {"stderr", out->stderr_bytes}});
  });
}

}  // namespace orvale_app_lib::platform
