/*
 * Builds the dispatcher's command table once, formats the invalid-argument error text, and turns
 * either kind of command answer into compact JSON text.
 */
#include "commands/command.h"
#include "json/json_write.h"

namespace orvale_app_lib::commands {

std::string missing_key_message(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

AppError invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  // For example, key "paths", command "scan" and reason "x" give: invalid args `paths` for command
  // `scan`: x.
  return AppError("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                  "`: " + std::string(reason));
}

Result<std::string> answer_text(const Command& command, const Json& args,
                                const shell::AppHandle& app) {
  // A command with `write` set answers its own text, and `run` is never called.
  if (command.write) return command.write(args, app);
  ORVALE_ASSIGN(const auto value, command.run(args, app));
  return json_write::compact_text(value);
}

const std::vector<Command>& command_table() {
  // Built on the first call under C++ static initialisation; the order of the add calls is the
  // table's order.
  static const std::vector<Command> table = [] {
    std::vector<Command> t;
    add_settings_commands(t);
    add_account_commands(t);
    add_sync_commands(t);
    add_duplicates_commands(t);
    add_youtube_commands(t);
    add_soulseek_commands(t);
    add_spotify_commands(t);
    add_spotify_download_commands(t);
    return t;
  }();
  return table;
}

}  // namespace orvale_app_lib::commands
