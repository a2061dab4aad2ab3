/*
 * Reads typed members of one JSON record object, throwing on a missing, mistyped, out-of-range or
 * repeated member. Each reader goes through find, which applies an attached StrictDocument's
 * duplicate rule to the keys asked for; optional readers use find_present, which counts null as
 * absent. object_ is a reference, so the JSON it refers to must outlive the reader.
 */
#include "json/record_fields.h"

#include <limits>

#include "json/json_read.h"

namespace orvale_app_lib::json_read {

namespace {

// An integer within [min, max]; a number with a fraction or an exponent is
// not an integer, whatever its value.
std::int64_t signed_in(const nlohmann::json& v, const std::string& key, const char* expected,
                       std::int64_t min, std::int64_t max) {
  // This is checked before is_number_integer, which nlohmann also reports true for unsigned
  // values. Parsed non-negative integers land here and need only the upper bound: 4294967296 for
  // u32 exceeds it and falls to the throw below.
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(n);
  } else if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= min && n <= max) return n;
  } else {
    // Floats land here even when whole, so 3.0 or 1e2 is a type error, not an integer.
    fail_type(v, expected, key);
  }
  throw ReadError("invalid value: integer `" + v.dump() + "`, expected " + expected + " at key `" +
                  key + "`");
}

}  // namespace

RecordFields::RecordFields(const nlohmann::json& value, const char* record,
                           const StrictDocument* doc)
    : object_(require_object(value, record)), doc_(doc) {}

const nlohmann::json* RecordFields::find(const std::string& key) const {
  auto it = object_.find(key);
  if (it == object_.end()) return nullptr;
  // Only keys that are read are checked, so a repeated key nobody asks for goes unnoticed; without
  // a document no check is made.
  if (doc_ && doc_->repeated(object_, key)) throw ReadError("duplicate field `" + key + "`");
  return &*it;
}

const nlohmann::json& RecordFields::require(const std::string& key) const {
  const auto* v = find(key);
  if (!v) throw ReadError("missing field `" + key + "`");
  return *v;
}

const nlohmann::json* RecordFields::find_present(const std::string& key) const {
  const auto* v = find(key);
  return v && !v->is_null() ? v : nullptr;
}

std::string RecordFields::text(const std::string& key) const {
  const auto& v = require(key);
  if (!v.is_string()) fail_type(v, "a string", key);
  return v.get<std::string>();
}

std::vector<std::string> RecordFields::text_list(const std::string& key) const {
  const auto& v = require(key);
  if (!v.is_array()) fail_type(v, "a sequence", key);
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    if (!item.is_string()) fail_type(item, "a string", key);
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::uint64_t RecordFields::u64(const std::string& key) const {
  const auto& v = require(key);
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    // A negative integer is a value error, not a type error: -5 reports integer `-5`, expected
    // u64.
    throw ReadError("invalid value: integer `" + v.dump() + "`, expected u64 at key `" + key + "`");
  }
  fail_type(v, "u64", key);
}

std::optional<std::string> RecordFields::optional_text(const std::string& key) const {
  const auto* v = find_present(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) fail_type(*v, "a string", key);
  return v->get<std::string>();
}

std::optional<std::uint32_t> RecordFields::optional_u32(const std::string& key) const {
  const auto* v = find_present(key);
  if (!v) return std::nullopt;
  // The cast cannot wrap, as signed_in has bounded the value to [0, 4294967295].
  return static_cast<std::uint32_t>(
      signed_in(*v, key, "u32", 0, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<std::int32_t> RecordFields::optional_i32(const std::string& key) const {
  const auto* v = find_present(key);
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(signed_in(*v, key, "i32",
                                             std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
}

}  // namespace orvale_app_lib::json_read
