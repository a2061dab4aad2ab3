#pragma once

#include <optional>
#include <string>

#include "error/result.h"

namespace orvale_app_lib::secrets {

// The keychain service name: the application identifier (our own copy).
inline constexpr const char* kService = "app.orvale.desktop";

// One keychain entry per key; an absent entry loads as nothing and deletes
// without error.
Result<std::optional<std::string>> load(const std::string& key);
Result<void> save(const std::string& key, const std::string& secret);
Result<void> delete_(const std::string& key);

}  // namespace orvale_app_lib::secrets
