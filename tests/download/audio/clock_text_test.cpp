#include "download/audio/clock_text.h"

#include <gtest/gtest.h>

namespace audio = orvale_app_lib::download::audio;

namespace {

// The page rounds a track's length to the nearest second; a message about the
// same track must read the same.
TEST(ClockText, RoundsToTheNearestSecondAsThePageDoes) {
  const struct {
    long long millis;
    const char* text;
  } cases[] = {
      {0, "0:00"},
      {499, "0:00"},
      {500, "0:01"},
      {59'500, "1:00"},
      {198'499, "3:18"},
      {198'500, "3:19"},
      {215'500, "3:36"},
      {3'599'499, "59:59"},
      {3'599'500, "1:00:00"},
      {3'725'000, "1:02:05"},
      {14'400'000, "4:00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(audio::clock_text(std::chrono::milliseconds(c.millis)), c.text) << c.millis;
}

}  // namespace
