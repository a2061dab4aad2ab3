#pragma once

#include <string>

namespace orvale_app_lib::shell {

// The shell's refusal of a command name it does not know.
std::string command_not_found(const std::string& name);

}  // namespace orvale_app_lib::shell
