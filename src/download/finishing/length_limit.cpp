#include "download/finishing/length_limit.h"

#include <algorithm>
#include <cmath>

#include "download/matching/length_tolerance.h"

namespace orvale_app_lib::download {

std::chrono::milliseconds length_limit(std::optional<std::chrono::milliseconds> expected,
                                       const LengthMargin& margin) {
  if (!expected || expected->count() <= 0) return margin.unknown;
  return std::max(*expected * margin.times, *expected + margin.at_least);
}

std::optional<std::chrono::milliseconds> shortest_length(
    std::optional<std::chrono::milliseconds> expected) {
  if (!expected || expected->count() <= 0) return std::nullopt;
  const double seconds = static_cast<double>(expected->count()) / 1000.0;
  const auto tolerance =
      std::chrono::milliseconds(std::llround(matching::length_tolerance_seconds(seconds) * 1000.0));
  if (*expected <= tolerance) return std::nullopt;
  return *expected - tolerance;
}

}  // namespace orvale_app_lib::download
