#include "json/depth_limit.h"

namespace orvale_app_lib::json_read {

TooDeep::TooDeep(std::size_t max_depth)
    : nlohmann::json::exception(
          0, ("o JSON passa do limite de " + std::to_string(max_depth) + " níveis de aninhamento")
                 .c_str()) {}

void check_depth(int depth, nlohmann::json::parse_event_t event, std::size_t max_depth) {
  using Event = nlohmann::json::parse_event_t;
  if ((event == Event::object_start || event == Event::array_start) &&
      static_cast<std::size_t>(depth) >= max_depth)
    throw TooDeep(max_depth);
}

nlohmann::json parse_with_depth_limit(std::string_view text, std::size_t max_depth) {
  // The parser keeps its own stack on the heap; the callback stops it at the limit.
  return nlohmann::json::parse(
      text.begin(), text.end(),
      [max_depth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        check_depth(depth, event, max_depth);
        return true;
      });
}

}  // namespace orvale_app_lib::json_read
