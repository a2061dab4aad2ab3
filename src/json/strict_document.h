#pragma once

#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "json/depth_limit.h"

namespace orvale_app_lib::json_read {

// One JSON value read from a whole text, with nothing but white space around
// it (a byte order mark is neither), remembering which keys an object was given more than once (the
// parsed value keeps the last). Readers decide which repeats matter: a record refuses a repeat of
// its own keys and skips the others with their values.
class StrictDocument {
 public:
  // Throws nlohmann::json::parse_error on text that is not one JSON value,
  // and TooDeep on one that nests deeper than `max_depth`.
  static StrictDocument parse(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

  StrictDocument(StrictDocument&&) = default;
  StrictDocument& operator=(StrictDocument&&) = default;
  StrictDocument(const StrictDocument&) = delete;
  StrictDocument& operator=(const StrictDocument&) = delete;

  const nlohmann::json& root() const { return root_; }
  // Whether `object`, an object inside this document, was given `key` twice.
  bool repeated(const nlohmann::json& object, const std::string& key) const;
  // A record's own keys: throws ReadError naming the first of `keys` that
  // `object` was given twice.
  void refuse_repeats(const nlohmann::json& object, std::initializer_list<const char*> keys) const;
  // A map, the value of `map_key`: throws ReadError when any key came twice,
  // as the parsed map kept only one of the values.
  void refuse_any_repeat(const nlohmann::json& object, const char* map_key) const;

 private:
  StrictDocument() = default;
  const std::set<std::string>* repeats_of(const nlohmann::json& object) const;

  nlohmann::json root_;
  // Keyed by each object's map, which keeps its address when values move.
  std::map<const nlohmann::json::object_t*, std::set<std::string>> repeats_;
};

}  // namespace orvale_app_lib::json_read
