/*
 * Reads the page's connect_soulseek request from either an object keyed by field name or a
 * six-element array in field order. Both forms fill one table of pointers that from_values checks,
 * so the required fields, type checks and error texts are the same either way. Every failure is
 * reported by throwing ReadError.
 */
#include "download/slskd/connect_request.h"

#include "json/json_read.h"

namespace orvale_app_lib::download::slskd {

namespace {

using json_read::Json;
using json_read::ReadError;

constexpr const char* kRecord = "struct ConnectSoulseekRequest";
// This order matches the declaration order of ConnectSoulseekRequest. The indexes used in
// from_values depend on it.
constexpr const char* kKeys[] = {
    "soulseek_username", "soulseek_password", "share_enabled", "share_path", "host", "port"};

std::string text_value(const Json& v, const std::string& key) {
  if (!v.is_string()) json_read::fail_type(v, "a string", key);
  return v.get<std::string>();
}

std::optional<std::string> optional_text_value(const Json* v, const std::string& key) {
  // An absent key and an explicit null both give nullopt. Any other non-string value is a type
  // error.
  if (!v || v->is_null()) return std::nullopt;
  return text_value(*v, key);
}

bool bool_value(const Json& v, const std::string& key) {
  if (!v.is_boolean()) json_read::fail_type(v, "a boolean", key);
  return v.get<bool>();
}

std::uint16_t port_value(const Json& v, const std::string& key) {
  // Only unsigned numbers up to 65535 pass: 8080 is accepted. 70000 and -1 are both integers, so
  // they get the out-of-range message below rather than a type error.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xFFFF) {
    return static_cast<std::uint16_t>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) {
    throw ReadError("invalid value: integer `" + v.dump() + "`, expected u16 at key `" + key + "`");
  }
  json_read::fail_type(v, "u16", key);
}

// The six values in declaration order; absent optional ones as nullptr.
ConnectSoulseekRequest from_values(const Json* values[6]) {
  // Username, share_enabled, host and port must be present. Password and share path may be absent.
  for (int i : {0, 2, 4, 5}) {
    if (!values[i]) throw ReadError(std::string("missing field `") + kKeys[i] + "`");
  }
  ConnectSoulseekRequest r;
  r.soulseek_username = text_value(*values[0], kKeys[0]);
  r.soulseek_password = optional_text_value(values[1], kKeys[1]);
  r.share_enabled = bool_value(*values[2], kKeys[2]);
  r.share_path = optional_text_value(values[3], kKeys[3]);
  if (r.share_path) json_read::require_path(*r.share_path, kKeys[3]);
  r.host = text_value(*values[4], kKeys[4]);
  r.port = port_value(*values[5], kKeys[5]);
  return r;
}

}  // namespace

ConnectSoulseekRequest connect_request_from_page(const Json& value) {
  const Json* values[6] = {};
  if (value.is_array()) {
    // An array of any other length is refused as a whole, before any of its values is looked at.
    if (value.size() != 6) {
      throw ReadError("invalid length " + std::to_string(value.size()) + ", expected " + kRecord +
                      " with 6 elements");
    }
    for (std::size_t i = 0; i < 6; ++i) values[i] = &value[i];
    return from_values(values);
  }
  json_read::require_object(value, kRecord);
  // Keys outside kKeys are ignored. A missing key leaves its slot null, for from_values to accept
  // or refuse.
  for (std::size_t i = 0; i < 6; ++i) {
    auto it = value.find(kKeys[i]);
    if (it != value.end()) values[i] = &*it;
  }
  return from_values(values);
}

}  // namespace orvale_app_lib::download::slskd
