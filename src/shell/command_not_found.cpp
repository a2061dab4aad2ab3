/*
 * Formats the refusal text; for example, "foo" gives "Command foo not found".
 */
#include "shell/command_not_found.h"

namespace orvale_app_lib::shell {

std::string command_not_found(const std::string& name) { return "Command " + name + " not found"; }

}  // namespace orvale_app_lib::shell
