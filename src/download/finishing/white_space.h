#pragma once

#include <string>
#include <string_view>

namespace orvale_app_lib::download {

// UTF-8 text without leading and trailing Unicode White_Space characters.
std::string_view trim_white_space(std::string_view utf8);

inline bool is_blank(std::string_view utf8) { return trim_white_space(utf8).empty(); }

}  // namespace orvale_app_lib::download
