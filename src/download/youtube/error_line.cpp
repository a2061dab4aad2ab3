/*
 * Scans text line by line for the first line that is not blank after Unicode trimming, so yt-dlp's
 * stderr gives a one-line reason; otherwise the result is kUnknownReason.
 */
#include "download/youtube/error_line.h"

#include "download/finishing/white_space.h"

namespace orvale_app_lib::download::youtube {

std::string first_meaningful_line(std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = trim_white_space(text.substr(0, end));
    if (!line.empty()) return std::string(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return kUnknownReason;
}

}  // namespace orvale_app_lib::download::youtube
