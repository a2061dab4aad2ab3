/*
 * Scales with the track past 100 s: 300 s allows 9 s, 60 s allows 3 s.
 */
#include "download/matching/length_tolerance.h"

#include <algorithm>

namespace orvale_app_lib::download::matching {

double length_tolerance_seconds(double track_seconds) {
  return std::max(0.03 * track_seconds, 3.0);
}

}  // namespace orvale_app_lib::download::matching
