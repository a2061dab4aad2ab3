#include "download/audio/clock_text.h"

#include <cstdio>

namespace orvale_app_lib::download::audio {

std::string clock_text(std::chrono::milliseconds length) {
  // To the nearest second, halves up, as the page shows a track's length:
  // the same track must read the same in the list and in its row.
  const long long total = (length.count() + 500) / 1000;
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  return text;
}

}  // namespace orvale_app_lib::download::audio
