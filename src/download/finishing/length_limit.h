#pragma once

#include <chrono>
#include <optional>

#include "download/audio/decode.h"

namespace orvale_app_lib::download {

// How much longer than expected a source may play before it is refused: a
// well-named file that decodes into hours of audio is not the track.
struct LengthMargin {
  unsigned times = 3;  // the expected length times this…
  std::chrono::milliseconds at_least{std::chrono::minutes(10)};  // …or this past it, if longer
  // When nobody said how long it should be.
  std::chrono::milliseconds unknown{std::chrono::hours(12)};
};

// The longest a source expected to last `expected` may play.
std::chrono::milliseconds length_limit(std::optional<std::chrono::milliseconds> expected,
                                       const LengthMargin& margin);

// The shortest: shorter than the track by more than the matching lets a
// file's length stray, it is a clip or a cut file, not the track. Nothing
// when the length is unknown.
std::optional<std::chrono::milliseconds> shortest_length(
    std::optional<std::chrono::milliseconds> expected);

// How long a source's decoded audio may play: within the matching's
// tolerance of what its announcer said it lasts (a peer's length, a video's
// duration), since a file that plays otherwise is not the one that was
// chosen; and within the track's bounds, the only ones when nothing (or
// nothing positive) was announced.
audio::PlayBounds play_bounds(std::optional<std::chrono::milliseconds> track,
                              std::optional<std::chrono::milliseconds> announced,
                              const LengthMargin& margin);

}  // namespace orvale_app_lib::download
