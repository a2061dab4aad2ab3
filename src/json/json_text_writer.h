#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace orvale_app_lib::json_write {

// Writes compact JSON text straight into one buffer, value by value, for
// records too large to build as a tree first. Texts go through nlohmann's own
// serializer, so the result is byte for byte what dump() writes for the same
// tree, invalid UTF-8 replaced by U+FFFD as in the shell's replies.
class TextWriter {
 public:
  explicit TextWriter(std::string& out);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);
  void text(std::string_view value);
  void number(std::size_t value);
  void boolean(bool value);
  void text_list(const std::vector<std::string>& values);

 private:
  void before_value();
  void escaped(std::string_view value);

  std::string& out_;
  nlohmann::ordered_json scratch_;
  nlohmann::detail::serializer<nlohmann::ordered_json> serializer_;
  // One entry per open object or array: whether it holds nothing yet.
  std::vector<bool> empty_;
  bool after_key_ = false;
};

}  // namespace orvale_app_lib::json_write
