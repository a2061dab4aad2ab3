#include "shell/bridge_message.h"

namespace orvale_app_lib::shell {

Result<BridgeMessage> parse_bridge_message(const char* json_text) {
  if (!json_text) return AppError("invalid bridge message: not JSON");
  nlohmann::ordered_json msg = nlohmann::ordered_json::parse(json_text, nullptr, false);
  if (msg.is_discarded()) return AppError("invalid bridge message: not JSON");
  if (!msg.is_object()) return AppError("invalid bridge message: expected an object");
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string()) {
    return AppError("invalid bridge message: no command name");
  }
  BridgeMessage out{cmd->get<std::string>(), nlohmann::ordered_json::object()};
  auto args = msg.find("args");
  if (args != msg.end() && !args->is_null()) {
    if (!args->is_object()) return AppError("invalid bridge message: args must be an object");
    out.args = *args;
  }
  return out;
}

nlohmann::ordered_json bridge_reply(const Result<nlohmann::ordered_json>& result) {
  if (result) return {{"ok", true}, {"value", *result}};
  return {{"ok", false}, {"error", result.error().message}};
}

}  // namespace orvale_app_lib::shell
