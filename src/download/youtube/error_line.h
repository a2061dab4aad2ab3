#pragma once

#include <string>
#include <string_view>

namespace orvale_app_lib::download::youtube {

// What stands in for a reason yt-dlp did not give.
inline constexpr const char* kUnknownReason = "motivo desconhecido";

// The first line of `text` that is not blank, trimmed; else kUnknownReason.
std::string first_meaningful_line(std::string_view text);

}  // namespace orvale_app_lib::download::youtube
