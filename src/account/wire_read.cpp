/*
 * Small readers over nlohmann::json objects that either return a member or throw
 * json_read::ReadError with a message that names the key. required_member and optional_member do
 * the lookup, and the typed readers build on them.
 */
#include "account/wire_read.h"

#include "json/json_read.h"

namespace orvale_app_lib::account::wire_read {

const Json& object(const Json& value, const char* record) {
  return json_read::require_object(value, record);
}

const Json& required_member(const Json& obj, const std::string& key) {
  auto it = obj.find(key);
  // A present null passes this check; whether that is allowed is up to the caller's type check.
  if (it == obj.end()) throw json_read::ReadError("missing field `" + key + "`");
  return *it;
}

const Json* optional_member(const Json& obj, const std::string& key) {
  auto it = obj.find(key);
  // A null value counts as absent, so the optional readers treat null and a missing key the same
  // way.
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

bool required_bool(const Json& obj, const std::string& key) {
  const Json& v = required_member(obj, key);
  if (!v.is_boolean()) json_read::fail_type(v, "a boolean", key);
  return v.get<bool>();
}

// Only a missing key gives an empty list; any present value, null included, is passed to
// as_text_list.
std::vector<std::string> list_or_empty(const Json& obj, const std::string& key) {
  auto it = obj.find(key);
  if (it == obj.end()) return {};
  return json_read::as_text_list(*it);
}

std::optional<std::vector<std::string>> optional_list(const Json& obj, const std::string& key) {
  const Json* v = optional_member(obj, key);
  if (!v) return std::nullopt;
  return json_read::as_text_list(*v);
}

std::optional<std::uint64_t> optional_u64(const Json& obj, const std::string& key) {
  const Json* v = optional_member(obj, key);
  if (!v) return std::nullopt;
  // Only JSON unsigned numbers pass. A negative integer such as -1 gets its own "invalid value"
  // message, and any other type is reported through fail_type.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer()) {
    throw json_read::ReadError("invalid value: integer `" + v->dump() + "`, expected u64 at key `" +
                               key + "`");
  }
  json_read::fail_type(*v, "u64", key);
}

}  // namespace orvale_app_lib::account::wire_read
