#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "json/json_read.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::commands {

// Results keep their records' key order.
using Json = nlohmann::ordered_json;

// serial: a task on the blocking pool, one at a time in the order the page
// sent them, for the long file work that must not overlap itself.
enum class Runs { main, task, serial };

// Reads its own arguments, runs, and answers the result as JSON or an error.
using Handler = std::function<Result<Json>(const Json& args, const shell::AppHandle& app)>;
// The same for answers too large to build as a tree: answers the compact JSON
// text of the result, written straight from the command's own record.
using TextHandler =
    std::function<Result<std::string>(const Json& args, const shell::AppHandle& app)>;

struct Command {
  std::string name;
  Runs runs;
  Handler run;  // unset when `write` answers instead
  TextHandler write = {};
};

// Runs the command and answers its result as compact JSON text, or its error.
Result<std::string> answer_text(const Command& command, const Json& args,
                                const shell::AppHandle& app);

// The dispatcher's table. Each subsystem adds its own commands.
const std::vector<Command>& command_table();

std::string missing_key_message(std::string_view command, std::string_view key);
AppError invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// Reads one JSON argument with the owning record's reader; any refusal is the
// shell's "invalid args" text.
template <typename Reader>
auto read_arg(const Json& args, std::string_view key, std::string_view command, Reader reader)
    -> Result<decltype(reader(std::declval<const Json&>()))> {
  auto it = args.is_object() ? args.find(std::string(key)) : args.end();
  if (!args.is_object() || it == args.end()) {
    return invalid_args(key, command, missing_key_message(command, key));
  }
  try {
    return reader(*it);
  } catch (const std::exception& e) {
    return invalid_args(key, command, e.what());
  }
}

// Adapts a command body that answers a record into a Handler result.
template <typename T, typename ToJson>
Result<Json> answer(Result<T> r, ToJson to_json) {
  if (!r) return std::move(r).error();
  return Json(to_json(*r));
}

inline Result<Json> answer_null(Result<void> r) {
  if (!r) return std::move(r).error();
  return Json(nullptr);
}

// Registration, one function per subsystem.
void add_settings_commands(std::vector<Command>& table);
void add_account_commands(std::vector<Command>& table);
void add_sync_commands(std::vector<Command>& table);
void add_duplicates_commands(std::vector<Command>& table);
void add_youtube_commands(std::vector<Command>& table);
void add_soulseek_commands(std::vector<Command>& table);
void add_spotify_commands(std::vector<Command>& table);
void add_spotify_download_commands(std::vector<Command>& table);

}  // namespace orvale_app_lib::commands
