#pragma once

#include <string>
#include <string_view>

namespace orvale_app_lib::http {

// The bytes as UTF-8 with each maximal ill-formed subsequence replaced by
// U+FFFD; well-formed text comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace orvale_app_lib::http
