#pragma once

#include <string_view>

namespace orvale_app_lib::download {

// The text without Unicode white space (tabs, line ends, blanks, no-break
// and ideographic spaces …) at either end. Ill-formed UTF-8 is never trimmed.
std::string_view trim_white_space(std::string_view text);

}  // namespace orvale_app_lib::download
