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

// The reply object the page receives: {ok, value} or {ok, error}.
nlohmann::ordered_json bridge_reply(const Result<nlohmann::ordered_json>& result);

}  // namespace orvale_app_lib::shell
