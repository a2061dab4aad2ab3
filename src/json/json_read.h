#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvale_app_lib::json_read {

using Json = nlohmann::json;

// A reader's refusal; its text becomes the argument or file error message.
struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string type_name(const Json& v);
[[noreturn]] void fail_type(const Json& v, const char* expected, const std::string& key);

// Field readers for records: a missing key takes the fallback; a present key
// must have the right type.
const Json& require_object(const Json& v, const char* record);
bool boolean(const Json& obj, const std::string& key, bool fallback);
std::string text(const Json& obj, const std::string& key, const std::string& fallback);
std::string required_text(const Json& obj, const std::string& key);
std::optional<std::string> optional_text(const Json& obj, const std::string& key);
std::vector<std::string> text_list(const Json& obj, const std::string& key);
std::uint64_t unsigned_in_range(const Json& obj, const std::string& key, std::uint64_t fallback,
                                std::uint64_t max);

// Path texts: a NUL would cut the path short at the system call, and a
// relative path would name whatever lies below the folder the program was
// started in, so both are refused. The empty text, which names nothing, is
// left to the command.
std::string required_path(const Json& obj, const std::string& key);
void require_path(const std::string& text, const std::string& key);

// Plain values (for arguments that are not records).
std::string as_text(const Json& v);
std::vector<std::string> as_text_list(const Json& v);
std::string as_path(const Json& v);
std::vector<std::string> as_path_list(const Json& v);

}  // namespace orvale_app_lib::json_read
