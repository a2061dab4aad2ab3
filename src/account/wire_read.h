#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvale_app_lib::account::wire_read {

using Json = nlohmann::json;

// Readers of the service's records: required members must be present and not
// null, optional ones may be absent or null, and every present member must
// have its type. They throw json_read::ReadError.
const Json& object(const Json& value, const char* record);
bool required_bool(const Json& obj, const std::string& key);
std::vector<std::string> list_or_empty(const Json& obj, const std::string& key);
std::optional<std::vector<std::string>> optional_list(const Json& obj, const std::string& key);
std::optional<std::uint64_t> optional_u64(const Json& obj, const std::string& key);
const Json& required_member(const Json& obj, const std::string& key);
// Nothing when absent or null.
const Json* optional_member(const Json& obj, const std::string& key);

}  // namespace orvale_app_lib::account::wire_read
