#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvale_app_lib::platform {

inline constexpr const char* kResourceScheme = "orvale-resource";

// The local path named by orvale-resource://localhost/<percent-encoded path>,
// query and fragment left out; nothing for another address or a path that
// decodes to a NUL.
std::optional<std::string> resource_address_path(std::string_view uri);

}  // namespace orvale_app_lib::platform
