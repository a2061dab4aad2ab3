/*
 * Checks the page's posted text and turns it into a command name plus arguments, and wraps a
 * command's JSON answer into the reply object the page reads.
 */
#include "shell/bridge_message.h"

#include "json/json_write.h"

namespace orvale_app_lib::shell {

Result<BridgeMessage> parse_bridge_message(const char* json_text) {
  if (!json_text) return AppError("invalid bridge message: not JSON");
  // With exceptions off, bad text comes back as a discarded value rather than a throw.
  nlohmann::ordered_json msg = nlohmann::ordered_json::parse(json_text, nullptr, false);
  if (msg.is_discarded()) return AppError("invalid bridge message: not JSON");
  if (!msg.is_object()) return AppError("invalid bridge message: expected an object");
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string()) {
    return AppError("invalid bridge message: no command name");
  }
  BridgeMessage out{cmd->get<std::string>(), nlohmann::ordered_json::object()};
  auto args = msg.find("args");
  // A missing or null args stays the empty object, so args is an object in every accepted message.
  if (args != msg.end() && !args->is_null()) {
    if (!args->is_object()) return AppError("invalid bridge message: args must be an object");
    out.args = *args;
  }
  return out;
}

std::string bridge_reply(Result<std::string> result) {
  if (!result) {
    return json_write::compact_text({{"ok", false}, {"error", result.error().message}});
  }
  std::string text = std::move(result).value();
  // Example: the value text [1,2] becomes {"ok":true,"value":[1,2]}, so the text must already be
  // valid JSON.
  constexpr std::string_view kOk = R"({"ok":true,"value":)";
  text.insert(0, kOk);
  text.push_back('}');
  return text;
}

}  // namespace orvale_app_lib::shell
