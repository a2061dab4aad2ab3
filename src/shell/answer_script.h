#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvale_app_lib::shell {

// `text` as a script's string literal: the same characters once evaluated.
std::string script_string(std::string_view text);

// The script that hands the page the answer numbered `id`, the reply's JSON
// text, as the page's pending call resolves to it.
std::string answer_script(std::uint64_t id, std::string_view json);

}  // namespace orvale_app_lib::shell
