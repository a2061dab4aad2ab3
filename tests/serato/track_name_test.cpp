/*
 * Tests uniform_track_name, which turns a path into the form crates store against a list of drive
 * roots, and utf16_len. kCommon holds the drive-letter cases that hold for every list of roots,
 * and expect_cases runs a table against one list.
 */
#include <gtest/gtest.h>

#include "serato/crate_file.h"

namespace {

namespace crate_file = orvale_app_lib::serato::crate_file;
using crate_file::uniform_track_name;
using crate_file::utf16_len;

using Cases = std::vector<std::pair<const char*, const char*>>;

// Rules that hold on every platform.
const Cases kCommon = {
    {"C:\\Music\\a.mp3", "Music/a.mp3"},
    {"C:/Music/a.mp3", "Music/a.mp3"},
    {"c:\\", ""},
    {"C:", "C:"},
    {"1:/a.mp3", "1:/a.mp3"},
    {"/Users/dj/Music/a.mp3", "/Users/dj/Music/a.mp3"},
    {"", ""},
    // Each step applies once: a drive prefix does not expose a second one.
    {"C:/D:/a.mp3", "D:/a.mp3"},
};

void expect_cases(const Cases& cases, std::span<const crate_file::DriveRoot> roots) {
  for (const auto& [in, out] : cases) EXPECT_EQ(uniform_track_name(in, roots), out) << in;
}

TEST(UniformTrackName, MacosDrivesUnderVolumes) {
  expect_cases(kCommon, crate_file::kMacosDriveRoots);
  // A macOS root is /Volumes/ plus a non-empty name and a slash; the match is case-sensitive and
  // accepts backslashes. Once a drive letter is stripped, the rest no longer starts with a slash,
  // so Volumes stays.
  expect_cases(
      {
          {"/Volumes/USB/DJ/a.mp3", "DJ/a.mp3"},
          {"/Volumes/USB/", ""},
          {"/Volumes/USB", "/Volumes/USB"},
          {"/Volumes//a.mp3", "/Volumes//a.mp3"},
          {"/volumes/USB/a.mp3", "/volumes/USB/a.mp3"},
          {"\\Volumes\\USB\\a.mp3", "a.mp3"},
          {"C:/Volumes/USB/a.mp3", "Volumes/USB/a.mp3"},
          {"/media/dj/USB/DJ/a.mp3", "/media/dj/USB/DJ/a.mp3"},
      },
      crate_file::kMacosDriveRoots);
}

TEST(UniformTrackName, ThisBuildUsesItsPlatformsDrives) {
#if defined(__APPLE__)
  EXPECT_EQ(uniform_track_name("/Volumes/USB/DJ/a.mp3"), "DJ/a.mp3");
#else
  // Drives mount anywhere here: the mount table finds them (CratePaths), not the text.
  expect_cases(kCommon, crate_file::kDriveRoots);
  // Off Apple, the default roots strip none of these mount paths, and the overload that takes
  // storage gives the same text.
  for (const char* path : {"/media/dj/USB/DJ/a.mp3", "/run/media/dj/USB/DJ/a.mp3",
                           "/Volumes/USB/DJ/a.mp3", "/mnt/USB/DJ/a.mp3"}) {
    EXPECT_EQ(uniform_track_name(path), path);
    std::string storage;
    EXPECT_EQ(uniform_track_name(path, storage), path);
  }
#endif
}

TEST(Utf16Len, CountsCodeUnits) {
  EXPECT_EQ(utf16_len(""), 0u);
  EXPECT_EQ(utf16_len("song"), 4u);
  EXPECT_EQ(utf16_len("Música"), 6u);
  // A four-byte UTF-8 character needs two UTF-16 code units, while é in Música needs one.
  EXPECT_EQ(utf16_len("\xF0\x9F\x8E\xB5"), 2u);
}

}  // namespace
