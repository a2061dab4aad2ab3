#include "download/audio/clock_text.h"

#include <cstdio>

namespace orvale_app_lib::download::audio {

std::string clock_text(std::chrono::milliseconds length) {
  const auto total = std::chrono::duration_cast<std::chrono::seconds>(length).count();
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                  static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(total / 60),
                  static_cast<long long>(total % 60));
  return text;
}

}  // namespace orvale_app_lib::download::audio
