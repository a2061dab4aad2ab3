#include "json/strict_document.h"

#include <vector>

namespace orvale_app_lib::json_read {

namespace {

struct OpenObject {
  std::set<std::string> seen;
  std::set<std::string> repeated;
};

}  // namespace

StrictDocument StrictDocument::parse(std::string_view text) {
  StrictDocument doc;
  std::vector<OpenObject> open;
  using Event = nlohmann::json::parse_event_t;
  auto watch = [&](int, Event event, nlohmann::json& parsed) {
    switch (event) {
      case Event::object_start:
        open.emplace_back();
        break;
      case Event::key: {
        auto& top = open.back();
        const auto& key = parsed.get_ref<const std::string&>();
        if (!top.seen.insert(key).second) top.repeated.insert(key);
        break;
      }
      case Event::object_end:
        // `parsed` is the finished object in its place in the tree.
        if (!open.back().repeated.empty()) {
          doc.repeats_[parsed.get_ptr<const nlohmann::json::object_t*>()] =
              std::move(open.back().repeated);
        }
        open.pop_back();
        break;
      default:
        break;
    }
    return true;
  };
  doc.root_ = nlohmann::json::parse(text.begin(), text.end(), watch);
  return doc;
}

bool StrictDocument::repeated(const nlohmann::json& object, const std::string& key) const {
  const auto* map = object.get_ptr<const nlohmann::json::object_t*>();
  if (!map) return false;
  auto it = repeats_.find(map);
  return it != repeats_.end() && it->second.count(key) > 0;
}

}  // namespace orvale_app_lib::json_read
