#include <gtest/gtest.h>

#include "serato/crate_file.h"

namespace {

using orvale_app_lib::serato::crate_file::uniform_track_name;
using orvale_app_lib::serato::crate_file::utf16_len;

TEST(UniformTrackName, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Music\\a.mp3", "Music/a.mp3"},
      {"C:/Music/a.mp3", "Music/a.mp3"},
      {"c:\\", ""},
      {"C:", "C:"},
      {"1:/a.mp3", "1:/a.mp3"},
      {"/Volumes/USB/DJ/a.mp3", "DJ/a.mp3"},
      {"/Volumes/USB/", ""},
      {"/Volumes/USB", "/Volumes/USB"},
      {"/Volumes//a.mp3", "/Volumes//a.mp3"},
      {"/volumes/USB/a.mp3", "/volumes/USB/a.mp3"},
      {"\\Volumes\\USB\\a.mp3", "a.mp3"},
      {"/Users/dj/Music/a.mp3", "/Users/dj/Music/a.mp3"},
      {"", ""},
      // Each step applies once: a drive prefix does not expose a second one.
      {"C:/D:/a.mp3", "D:/a.mp3"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(uniform_track_name(in), out) << in;
}

TEST(Utf16Len, CountsCodeUnits) {
  EXPECT_EQ(utf16_len(""), 0u);
  EXPECT_EQ(utf16_len("song"), 4u);
  EXPECT_EQ(utf16_len("Música"), 6u);
  EXPECT_EQ(utf16_len("\xF0\x9F\x8E\xB5"), 2u);
}

}  // namespace
