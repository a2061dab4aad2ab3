#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvale_app_lib::account {

// An optional member in the page form: its value, or null.
template <typename T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace orvale_app_lib::account
