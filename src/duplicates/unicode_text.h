#pragma once

#include <string>
#include <string_view>

namespace orvale_app_lib::duplicates {

// Unicode default lower-case mapping (not locale-tailored).
std::string unicode_lower(std::string_view utf8);
// True when the text is empty or holds only White_Space characters.
bool is_blank(std::string_view utf8);

}  // namespace orvale_app_lib::duplicates
