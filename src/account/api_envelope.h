#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace orvale_app_lib::account {

// Decodes a whole answer body as {"data": <payload>}: other members are
// ignored, a missing or null "data" is refused. Throws on any mismatch.
nlohmann::json envelope_data(const std::string& body);

template <typename T>
std::function<T(const std::string&)> envelope_of(T (*reader)(const nlohmann::json&)) {
  return [reader](const std::string& body) { return reader(envelope_data(body)); };
}

}  // namespace orvale_app_lib::account
