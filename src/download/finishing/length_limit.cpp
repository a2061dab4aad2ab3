/*
 * Derives the play bounds a source must meet: the longest from the margin applied to the track's
 * expected length, the shortest from that length less the matching tolerance, and an announced
 * length narrowing each to the tighter side.
 */
#include "download/finishing/length_limit.h"

#include <algorithm>
#include <cmath>

#include "download/matching/length_tolerance.h"

namespace orvale_app_lib::download {

namespace {

bool known(std::optional<std::chrono::milliseconds> length) {
  return length && length->count() > 0;
}

std::chrono::milliseconds tolerance_of(std::chrono::milliseconds length) {
  const double seconds = static_cast<double>(length.count()) / 1000.0;
  return std::chrono::milliseconds(
      std::llround(matching::length_tolerance_seconds(seconds) * 1000.0));
}

}  // namespace

std::chrono::milliseconds length_limit(std::optional<std::chrono::milliseconds> expected,
                                       const LengthMargin& margin) {
  // With the defaults, 3 minutes gives max(9, 13) = 13 minutes; an unknown or non-positive length
  // gives the margin's unknown.
  if (!known(expected)) return margin.unknown;
  return std::max(*expected * margin.times, *expected + margin.at_least);
}

std::optional<std::chrono::milliseconds> shortest_length(
    std::optional<std::chrono::milliseconds> expected) {
  if (!known(expected)) return std::nullopt;
  const auto tolerance = tolerance_of(*expected);
  // A tolerance as long as the length would leave no positive shortest.
  if (*expected <= tolerance) return std::nullopt;
  return *expected - tolerance;
}

audio::PlayBounds play_bounds(std::optional<std::chrono::milliseconds> track,
                              std::optional<std::chrono::milliseconds> announced,
                              const LengthMargin& margin) {
  audio::PlayBounds bounds{shortest_length(track), length_limit(track, margin)};
  if (!known(announced)) return bounds;
  if (const auto shortest = shortest_length(announced))
    bounds.shortest = bounds.shortest ? std::max(*bounds.shortest, *shortest) : *shortest;
  // longest is always set by length_limit above, so it is narrowed without a check.
  bounds.longest = std::min(*bounds.longest, *announced + tolerance_of(*announced));
  return bounds;
}

}  // namespace orvale_app_lib::download
