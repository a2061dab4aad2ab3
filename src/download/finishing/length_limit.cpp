#include "download/finishing/length_limit.h"

#include <algorithm>

namespace orvale_app_lib::download {

std::chrono::milliseconds length_limit(std::optional<std::chrono::milliseconds> expected,
                                       const LengthMargin& margin) {
  if (!expected || expected->count() <= 0) return margin.unknown;
  return std::max(*expected * margin.times, *expected + margin.at_least);
}

}  // namespace orvale_app_lib::download
