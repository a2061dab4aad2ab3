#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvale_app_lib::json_write {

// An absent optional is written as null.
template <typename T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// The compact text the page reads; invalid UTF-8 becomes U+FFFD.
inline std::string compact_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvale_app_lib::json_write
