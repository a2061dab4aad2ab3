/*
 * Pulls typed values out of parsed JSON records and plain values, throwing ReadError whose message
 * names the type found, the type expected and, for fields, the key. Each field reader looks its
 * key up once, then falls back or fails when the key is missing and sends every type mismatch
 * through fail_type. Path readers run require_path on top of the text readers.
 */
#include "json/json_read.h"

namespace orvale_app_lib::json_read {

std::string type_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      // The found value is shown with its text, e.g. "integer `-3`"; dump gives a string in
      // quoted, escaped JSON form.
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string:
      return "string " + v.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

void fail_type(const Json& v, const char* expected, const std::string& key) {
  std::string msg = "invalid type: " + type_name(v) + ", expected " + expected;
  // An empty key marks a plain value, whose message gets no key part.
  if (!key.empty()) msg += " at key `" + key + "`";
  throw ReadError(msg);
}

const Json& require_object(const Json& v, const char* record) {
  if (!v.is_object()) fail_type(v, record, "");
  return v;
}

bool boolean(const Json& obj, const std::string& key, bool fallback) {
  auto it = obj.find(key);
  // Only a missing key takes the fallback; a present null is the wrong type and throws.
  if (it == obj.end()) return fallback;
  if (!it->is_boolean()) fail_type(*it, "a boolean", key);
  return it->get<bool>();
}

std::string text(const Json& obj, const std::string& key, const std::string& fallback) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (!it->is_string()) fail_type(*it, "a string", key);
  return it->get<std::string>();
}

std::string required_text(const Json& obj, const std::string& key) {
  auto it = obj.find(key);
  if (it == obj.end()) throw ReadError("missing field `" + key + "`");
  if (!it->is_string()) fail_type(*it, "a string", key);
  return it->get<std::string>();
}

std::optional<std::string> optional_text(const Json& obj, const std::string& key) {
  auto it = obj.find(key);
  // Unlike the other field readers, a null here counts the same as a missing key.
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) fail_type(*it, "a string", key);
  return it->get<std::string>();
}

std::vector<std::string> text_list(const Json& obj, const std::string& key) {
  auto it = obj.find(key);
  // Unlike text, a missing key here has no fallback; the items are checked by as_text_list, whose
  // errors name no key.
  if (it == obj.end()) throw ReadError("missing field `" + key + "`");
  return as_text_list(*it);
}

std::uint64_t unsigned_in_range(const Json& obj, const std::string& key, std::uint64_t fallback,
                                std::uint64_t max) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  // Non-negative JSON integers parse as unsigned and negative ones as integer, so the branch below
  // refuses every negative. The label comes only from max: 0xFFFF gives "u16" and any other bound
  // "u64"; e.g. 70000 at key `port` with max 0xFFFF throws "invalid value: integer `70000`,
  // expected u16 at key `port`".
  if (it->is_number_unsigned()) {
    auto n = it->get<std::uint64_t>();
    if (n > max) {
      throw ReadError("invalid value: integer `" + std::to_string(n) + "`, expected u" +
                      (max == 0xFFFF ? "16" : "64") + " at key `" + key + "`");
    }
    return n;
  }
  if (it->is_number_integer()) {
    throw ReadError("invalid value: integer `" + it->dump() + "`, expected u" +
                    (max == 0xFFFF ? std::string("16") : std::string("64")) + " at key `" + key +
                    "`");
  }
  // Floats, strings and every other type land here; fail_type never returns.
  fail_type(*it, max == 0xFFFF ? "u16" : "u64", key);
}

std::string required_path(const Json& obj, const std::string& key) {
  std::string text = required_text(obj, key);
  require_path(text, key);
  return text;
}

void require_path(const std::string& text, const std::string& key) {
  // Tested before the absolute check; type_name shows the text in JSON form, so the NUL appears
  // escaped in the message.
  if (text.find('\0') != std::string::npos) {
    std::string msg =
        "invalid value: " + type_name(Json(text)) + ", expected a path without NUL characters";
    if (!key.empty()) msg += " at key `" + key + "`";
    throw ReadError(msg);
  }
  // The empty text names no folder; each command's own check answers it.
  if (!text.empty() && !text.starts_with('/')) {
    // A plain value, with its empty key, gets no location part in the message.
    const std::string where = key.empty() ? "" : " em `" + key + "`";
    throw ReadError("Caminho inválido" + where + ": '" + text + "' não é absoluto.");
  }
}

std::string as_text(const Json& v) {
  if (!v.is_string()) fail_type(v, "a string", "");
  return v.get<std::string>();
}

std::vector<std::string> as_text_list(const Json& v) {
  if (!v.is_array()) fail_type(v, "a sequence", "");
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    if (!item.is_string()) fail_type(item, "a string", "");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::string as_path(const Json& v) {
  std::string text = as_text(v);
  require_path(text, "");
  return text;
}

std::vector<std::string> as_path_list(const Json& v) {
  // The whole list is read first; the first bad path throws and none are returned.
  std::vector<std::string> paths = as_text_list(v);
  for (const auto& path : paths) require_path(path, "");
  return paths;
}

}  // namespace orvale_app_lib::json_read
