#include "json/strict_document.h"

#include <vector>

#include "json/json_read.h"

namespace orvale_app_lib::json_read {

namespace {

using Json = nlohmann::json;

// Builds the tree as nlohmann's own DOM reader does, and notes each object's
// repeated keys as they come. The callback parser would do the same but walks
// the parent object at the end of every nested one, which makes a large map
// of objects quadratic.
class RepeatWatchingBuilder {
 public:
  using Repeats = std::map<const Json::object_t*, std::set<std::string>>;

  RepeatWatchingBuilder(Json& root, Repeats& repeats, std::size_t max_depth)
      : root_(root), repeats_(repeats), max_depth_(max_depth) {}

  bool null() { return place(nullptr); }
  bool boolean(bool value) { return place(value); }
  bool number_integer(Json::number_integer_t value) { return place(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return place(value); }
  bool string(std::string& value) { return place(std::move(value)); }
  bool binary(Json::binary_t& value) { return place(std::move(value)); }

  bool start_object(std::size_t) {
    if (open_.size() >= max_depth_) throw TooDeep(max_depth_);
    open_.push_back({place_value(Json::value_t::object), {}});
    return true;
  }

  bool key(std::string& key) {
    auto& map = open_.back().value->get_ref<Json::object_t&>();
    auto [it, inserted] = map.try_emplace(key);
    // The parsed value keeps the last of the repeats, as the DOM reader does.
    if (!inserted) open_.back().repeated.insert(key);
    element_ = &it->second;
    return true;
  }

  bool end_object() {
    Open& top = open_.back();
    // An object that a repeated key replaced was freed, and this one may stand
    // where it stood: its entry must not outlive it.
    const auto* map = top.value->get_ptr<const Json::object_t*>();
    if (top.repeated.empty()) {
      repeats_.erase(map);
    } else {
      repeats_[map] = std::move(top.repeated);
    }
    open_.pop_back();
    return true;
  }

  bool start_array(std::size_t) {
    if (open_.size() >= max_depth_) throw TooDeep(max_depth_);
    open_.push_back({place_value(Json::value_t::array), {}});
    return true;
  }

  bool end_array() {
    open_.pop_back();
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    throw error;
  }

 private:
  struct Open {
    Json* value;
    std::set<std::string> repeated;
  };

  template <typename Value>
  bool place(Value&& value) {
    place_value(std::forward<Value>(value));
    return true;
  }

  // Puts the value where the parse stands: the root, the end of the open
  // array, or the member of the open object's last key.
  template <typename Value>
  Json* place_value(Value&& value) {
    if (open_.empty()) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    Json& container = *open_.back().value;
    if (container.is_array()) {
      auto& items = container.get_ref<Json::array_t&>();
      items.emplace_back(std::forward<Value>(value));
      return &items.back();
    }
    *element_ = Json(std::forward<Value>(value));
    return element_;
  }

  Json& root_;
  Repeats& repeats_;
  std::size_t max_depth_;
  std::vector<Open> open_;
  Json* element_ = nullptr;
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
  RepeatWatchingBuilder builder(doc.root_, doc.repeats_, max_depth);
  Json::sax_parse(text.begin(), text.end(), &builder);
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
