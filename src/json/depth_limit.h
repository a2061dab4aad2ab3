#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvale_app_lib::json_read {

// Deepest nesting read from another program's JSON. Copies, comparisons and
// walks of a parsed value recurse once per level, so a deep enough text
// would otherwise overflow the stack; real answers nest a handful of levels.
inline constexpr std::size_t kMaxJsonDepth = 256;

// A text that nests deeper than its limit; what() is the message.
class TooDeep : public nlohmann::json::exception {
 public:
  explicit TooDeep(std::size_t max_depth);
};

// For a parser callback: throws TooDeep when an object or array opens
// `depth` levels in (0 for the outermost value) and max_depth are open already.
void check_depth(int depth, nlohmann::json::parse_event_t event, std::size_t max_depth);

// As nlohmann::json::parse of the whole text, nesting at most `max_depth` levels.
nlohmann::json parse_with_depth_limit(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

}  // namespace orvale_app_lib::json_read
