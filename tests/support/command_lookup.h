#pragma once

#include <stdexcept>
#include <string>

#include "commands/command.h"

namespace orvale_test {

// The dispatcher table's entry for `name`, to run a command without a window.
inline const orvale_app_lib::commands::Command& command(const std::string& name) {
  for (const auto& c : orvale_app_lib::commands::command_table()) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("no command " + name);
}

// Runs the command as the dispatcher does and reads its answer's text back.
inline orvale_app_lib::Result<orvale_app_lib::commands::Json> run_command(
    const std::string& name, const orvale_app_lib::commands::Json& args,
    const orvale_app_lib::shell::AppHandle& app) {
  auto text = orvale_app_lib::commands::answer_text(command(name), args, app);
  if (!text) return std::move(text).error();
  return orvale_app_lib::commands::Json::parse(*text);
}

}  // namespace orvale_test
