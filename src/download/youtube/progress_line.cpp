/*
 * Finds yt-dlp's "[download] N%" with a regex compiled once, then parses the captured digits with
 * from_chars, which ignores the locale.
 */
#include "download/youtube/progress_line.h"

#include <charconv>

namespace orvale_app_lib::download::youtube {

ProgressLine::ProgressLine()
    : expression_(R"(\[download\]\s+([0-9]+(?:\.[0-9]+)?)%)", std::regex::ECMAScript) {}

std::optional<double> ProgressLine::percentage(const std::string& line) const {
  std::smatch match;
  if (!std::regex_search(line, match, expression_)) return std::nullopt;
  const auto& number = match[1];
  double value = 0;
  const auto [end, ec] = std::from_chars(&*number.first, &*number.first + number.length(), value);
  // The whole capture must parse: "[download]  42.5%" gives 42.5.
  if (ec != std::errc() || end != &*number.first + number.length()) return std::nullopt;
  return value;
}

}  // namespace orvale_app_lib::download::youtube
