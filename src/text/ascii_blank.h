#pragma once

#include <string_view>

namespace orvale_app_lib::text {

// Empty, or only the ASCII spaces, tabs and line breaks that C's isspace names.
inline bool is_ascii_blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

}  // namespace orvale_app_lib::text
