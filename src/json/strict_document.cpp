#include "json/strict_document.h"

#include <vector>

#include "json/json_read.h"

namespace orvale_app_lib::json_read {

namespace {

struct OpenObject {
  std::set<std::string> seen;
  std::set<std::string> repeated;
};

}  // namespace

StrictDocument StrictDocument::parse(std::string_view text, std::size_t max_depth) {
  // The parser would skip a leading byte order mark; JSON has none.
  if (text.starts_with("\xEF\xBB\xBF")) {
    throw nlohmann::json::parse_error::create(
        101, nlohmann::detail::position_t{1, 1, 0},
        "syntax error while parsing value - unexpected byte order mark; expected JSON value",
        nullptr);
  }
  StrictDocument doc;
  std::vector<OpenObject> open;
  using Event = nlohmann::json::parse_event_t;
  auto watch = [&](int depth, Event event, nlohmann::json& parsed) {
    check_depth(depth, event, max_depth);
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
      case Event::object_end: {
        // `parsed` is the finished object in its place in the tree. An object
        // that a repeated key replaced was freed, and this one may stand
        // where it stood: its entry must not outlive it.
        const auto* map = parsed.get_ptr<const nlohmann::json::object_t*>();
        if (open.back().repeated.empty()) {
          doc.repeats_.erase(map);
        } else {
          doc.repeats_[map] = std::move(open.back().repeated);
        }
        open.pop_back();
        break;
      }
      default:
        break;
    }
    return true;
  };
  doc.root_ = nlohmann::json::parse(text.begin(), text.end(), watch);
  return doc;
}

const std::set<std::string>* StrictDocument::repeats_of(const nlohmann::json& object) const {
  const auto* map = object.get_ptr<const nlohmann::json::object_t*>();
  if (!map) return nullptr;
  auto it = repeats_.find(map);
  return it == repeats_.end() ? nullptr : &it->second;
}

void StrictDocument::refuse_repeats(const nlohmann::json& object,
                                    std::initializer_list<const char*> keys) const {
  const auto* repeats = repeats_of(object);
  if (!repeats) return;
  for (const char* key : keys)
    if (repeats->count(key) > 0) throw ReadError(std::string("duplicate field `") + key + "`");
}

void StrictDocument::refuse_any_repeat(const nlohmann::json& object, const char* map_key) const {
  const auto* repeats = repeats_of(object);
  if (!repeats || repeats->empty()) return;
  throw ReadError("duplicate entry `" + *repeats->begin() + "` at key `" + map_key + "`");
}

bool StrictDocument::repeated(const nlohmann::json& object, const std::string& key) const {
  const auto* repeats = repeats_of(object);
  return repeats && repeats->count(key) > 0;
}

}  // namespace orvale_app_lib::json_read
