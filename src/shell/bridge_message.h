#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "error/result.h"

namespace orvale_app_lib::shell {

struct BridgeMessage {
  std::string cmd;
  nlohmann::ordered_json args;  // always an object
};

// The page posts {cmd, args}; anything else is refused before it reaches a
// command. `json_text` is null when the page posted something JSON cannot hold.
Result<BridgeMessage> parse_bridge_message(const char* json_text);

// The text of the reply object the page receives, {ok, value} or {ok, error},
// made from the result's JSON text in place: a large answer is not copied.
std::string bridge_reply(Result<std::string> result);

}  // namespace orvale_app_lib::shell
