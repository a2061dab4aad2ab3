#pragma once

namespace orvale_app_lib::download::matching {

// How far, in seconds, a file's length may be from the track's and still be
// taken for it: 3 % of the track's length, at least 3 seconds.
double length_tolerance_seconds(double track_seconds);

}  // namespace orvale_app_lib::download::matching
