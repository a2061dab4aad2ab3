/*
 * Checks track_from_page, the reader for a track in the page's snake_case form. A track_to_page
 * round trip must give back an equal SpotifyTrack. The table then shows which inputs are accepted
 * and the ReadError text for each refusal: a missing duration_ms (including when only the
 * service's camelCase keys are sent), a year beyond i32, a negative track number and a non-object.
 */
#include <gtest/gtest.h>

#include "download/spotify/spotify_track.h"
#include "json/json_read.h"

namespace orvale_app_lib::download::spotify {
namespace {

TEST(SpotifyTrackFromPage, ReadsWhatThePageSendsBack) {
  // Every optional is set, the year is negative, and artists has two names, so the round trip
  // covers each field.
  SpotifyTrack full{"t1", "Um", {"A", "B"}, "Al", 215500, 3, -44, "ZZ1", "https://c/1.jpg"};
  EXPECT_EQ(track_from_page(nlohmann::json(track_to_page(full))), full);

  struct Case {
    const char* what;
    const char* json;
    std::string refusal;  // empty when accepted
  };
  const Case cases[] = {
      {"extra keys and null optionals",
       R"({"id":"t1","title":"Um","artists":[],"album":"Al","duration_ms":1,"track_number":null,"selected":true})",
       ""},
      {"no duration", R"({"id":"t1","title":"Um","artists":[],"album":"Al"})",
       "missing field `duration_ms`"},
      {"the service's keys",
       R"({"id":"t1","title":"Um","artists":[],"album":"Al","durationMs":1,"trackNumber":2})",
       "missing field `duration_ms`"},
      {"year beyond 32 bits",
       R"({"id":"t1","title":"Um","artists":[],"album":"Al","duration_ms":1,"year":2147483648})",
       "invalid value: integer `2147483648`, expected i32 at key `year`"},
      {"negative track number",
       R"({"id":"t1","title":"Um","artists":[],"album":"Al","duration_ms":1,"track_number":-1})",
       "invalid value: integer `-1`, expected u32 at key `track_number`"},
      {"not an object", R"(["t1"])", "invalid type: sequence, expected struct SpotifyTrack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const auto t = track_from_page(nlohmann::json::parse(c.json));
      EXPECT_EQ(c.refusal, "");
      // Every accepted case has a null or absent track_number, so it must come back empty.
      EXPECT_FALSE(t.track_number.has_value());
    } catch (const json_read::ReadError& e) {
      EXPECT_EQ(e.what(), c.refusal);
    }
  }
}

}  // namespace
}  // namespace orvale_app_lib::download::spotify
