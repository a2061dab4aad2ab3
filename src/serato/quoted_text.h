#pragma once

#include <string>
#include <string_view>

namespace orvale_app_lib::serato {

// The text in double quotes, invisible characters and combining marks escaped as \u{..}.
std::string quoted_text(std::string_view text);

}  // namespace orvale_app_lib::serato
