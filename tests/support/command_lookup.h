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

}  // namespace orvale_test
