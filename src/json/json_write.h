#pragma once

#include <nlohmann/json.hpp>
#include <optional>

namespace orvale_app_lib::json_write {

// An absent optional is written as null.
template <typename T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace orvale_app_lib::json_write
