#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "json/strict_document.h"

namespace orvale_app_lib::json_read {

// The members of one record object. A listed key given twice is refused when
// the object comes from a StrictDocument; keys nobody asks for are skipped.
// Every reader throws ReadError.
class RecordFields {
 public:
  RecordFields(const nlohmann::json& value, const char* record,
               const StrictDocument* doc = nullptr);

  // Nothing when the key is absent.
  const nlohmann::json* find(const std::string& key) const;
  const nlohmann::json& require(const std::string& key) const;

  // Required members.
  std::string text(const std::string& key) const;
  std::vector<std::string> text_list(const std::string& key) const;
  std::uint64_t u64(const std::string& key) const;
  // Members that may be absent or null.
  std::optional<std::string> optional_text(const std::string& key) const;
  std::optional<std::uint32_t> optional_u32(const std::string& key) const;
  std::optional<std::int32_t> optional_i32(const std::string& key) const;

 private:
  const nlohmann::json* find_present(const std::string& key) const;

  const nlohmann::json& object_;
  const StrictDocument* doc_;
};

}  // namespace orvale_app_lib::json_read
