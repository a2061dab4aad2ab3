/*
 * Tests the duplicate scan end to end, and the folder walk beneath it, on real temporary folders
 * of generated audio. A scan walks the folder first, sending one discovering call per audio file.
 * It then reads tags, sending one reading_tags call per file, and groups tagged files by
 * normalized artist and title. Recorder keeps every call so the tests can check counts, order and
 * names. Other tests drive collect_audio_files_into alone to check symlink loops, broken links,
 * drive system folders, appending to an existing list, and names that are not UTF-8.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "duplicates/audio_fixture.h"
#include "duplicates/audio_walk.h"
#include "duplicates/duplicate_scan.h"
#include "support/drive_system_folders.h"
#include "support/test_support.h"

namespace dups = orvale_app_lib::duplicates;
namespace fs = std::filesystem;
using orvale_test::TempDir;
using orvale_test::write_mp3;

namespace {

// One progress call as received; file_name is empty when the callback got no name.
struct Step {
  dups::ScanPhase phase;
  std::size_t current;
  std::size_t total;
  std::optional<std::string> file_name;
};

// Collects progress calls in arrival order. The callback captures this, so a Recorder must outlive
// any scan it is handed to.
struct Recorder {
  std::vector<Step> steps;
  dups::ScanProgress progress() {
    return [this](dups::ScanPhase phase, std::size_t current, std::size_t total,
                  std::optional<std::string> file_name) {
      steps.push_back({phase, current, total, std::move(file_name)});
    };
  }
  // Gives "<null>" for a call without a name, so the list keeps exactly one entry per call of the
  // phase.
  std::vector<std::string> names(dups::ScanPhase phase) const {
    std::vector<std::string> out;
    for (const auto& s : steps)
      if (s.phase == phase) out.push_back(s.file_name.value_or("<null>"));
    return out;
  }
};

// Bare file names of a group's tracks, kept in the group's order.
std::vector<std::string> track_names(const dups::DuplicateGroup& group) {
  std::vector<std::string> out;
  for (const auto& t : group.tracks) out.push_back(fs::path(t.path).filename().string());
  return out;
}

// `names` put in the order the walk met them.
std::vector<std::string> in_walk_order(std::vector<std::string> names,
                                       const std::vector<std::string>& walk) {
  // A name missing from walk gets walk.end() and sorts last. The expected groups are compared in
  // whatever directory order this run's walk actually took.
  auto pos = [&](const std::string& n) { return std::find(walk.begin(), walk.end(), n); };
  std::sort(names.begin(), names.end(), [&](auto& a, auto& b) { return pos(a) < pos(b); });
  return names;
}

// Builds one tree where 12 audio files are collected, the .hidden folder included. The files form
// three groups (Artist/Title, beta/Ação, Zed/Song), three files that read as untagged, and one
// single. The walk must skip the files with other extensions, the "._" names and the text file.
class ScanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root = (dir / "music").string();
    write_mp3(dir / "music/a/one.mp3", "Zed", "Song");
    write_mp3(dir / "music/a/deep/TWO.MP3", "ZED", "SONG!");
    write_mp3(dir / "music/b/three.mp3", "Zed", "song  (feat. X)", "Album");
    orvale_test::write_tagged_wav(dir / "music/b/four.WAV", "beta",
                                  "A\xC3\xA7\xC3\xA3o");  // Ação
    write_mp3(dir / "music/five.mp3", "beta", "a\xC3\xA7\xC3\xA3o");
    write_mp3(dir / "music/artist1.mp3", "Artist", "Title");
    write_mp3(dir / "music/c/artist2.mp3", "Artist", "Title", "");
    write_mp3(dir / "music/.hidden/six.mp3", "Artist", "Title");
    write_mp3(dir / "music/untagged.mp3", std::nullopt, std::nullopt);
    write_mp3(dir / "music/ft.mp3", "Someone", "(ft.)");
    write_mp3(dir / "music/blank.mp3", " \t", "Title");
    write_mp3(dir / "music/single.mp3", "Solo", "Only once");
    // Tagged like a group member: collecting any of these would show.
    for (const char* name : {"x.aiff", "x.flac", "x.m4a", "._artist1.mp3", "c/._artist2.mp3"})
      write_mp3(dir / "music" / name, "Artist", "Title");
    orvale_test::write_text(dir / "music/notes.txt", "not audio");
  }

  TempDir dir;
  std::string root;
};

// Lower-cased ordering puts "Artist" < "beta" < "Zed", whereas raw bytes would put "Zed" (0x5A)
// before "beta" (0x62). A group's artist and title come from its first track. The lone single
// makes no group.
TEST_F(ScanFixture, GroupsSortedByLowerCasedArtistThenTitleWithCounts) {
  Recorder rec;
  const auto result = dups::scan_for_duplicates(root, rec.progress());

  EXPECT_EQ(result.total_scanned, 12u);
  EXPECT_EQ(result.untagged_count, 3u);  // untagged, "(ft.)" title, blank artist
  ASSERT_EQ(result.groups.size(), 3u);

  const auto walk = rec.names(dups::ScanPhase::discovering);
  const auto& artist = result.groups[0];
  const auto& beta = result.groups[1];
  const auto& zed = result.groups[2];

  EXPECT_EQ(artist.artist, "Artist");
  EXPECT_EQ(artist.title, "Title");
  EXPECT_EQ(track_names(artist), in_walk_order({"artist1.mp3", "artist2.mp3", "six.mp3"}, walk));

  EXPECT_EQ(beta.artist, "beta");
  EXPECT_EQ(track_names(beta), in_walk_order({"four.WAV", "five.mp3"}, walk));
  EXPECT_EQ(beta.title, beta.tracks.front().title);

  EXPECT_EQ(track_names(zed), in_walk_order({"one.mp3", "TWO.MP3", "three.mp3"}, walk));
  EXPECT_EQ(zed.artist, zed.tracks.front().artist);
  EXPECT_EQ(zed.title, zed.tracks.front().title);

  // Fixture MP3s last 2 s by default. Track fields keep the tag text as stored: only the grouping
  // key is normalized.
  for (const auto& t : zed.tracks) {
    EXPECT_EQ(t.duration_secs, 2u) << t.path;
    EXPECT_EQ(t.file_size, fs::file_size(t.path)) << t.path;
    if (fs::path(t.path).filename() == "three.mp3") {
      EXPECT_EQ(t.path, root + "/b/three.mp3");
      EXPECT_EQ(t.title, "song  (feat. X)");  // as stored, not trimmed
      EXPECT_EQ(t.album, "Album");
    } else {
      EXPECT_EQ(t.album, std::nullopt);
    }
  }
  // An album written as "" reads back as an empty album, not as no album.
  for (const auto& t : artist.tracks) {
    const bool empty_album = fs::path(t.path).filename() == "artist2.mp3";
    EXPECT_EQ(t.album, empty_album ? std::optional<std::string>("") : std::nullopt) << t.path;
  }
}

// Discovery counts 1..12 against a total of 0, since the count is unknown until the walk ends. Tag
// reading then counts 1..12 against 12, in the same file order.
TEST_F(ScanFixture, DiscoveringThenReadingTagsEventsCountEveryFile) {
  Recorder rec;
  dups::scan_for_duplicates(root, rec.progress());

  // 12 calls per phase, two phases.
  ASSERT_EQ(rec.steps.size(), 24u);
  for (std::size_t i = 0; i < 12; ++i) {
    const auto& d = rec.steps[i];
    const auto& r = rec.steps[12 + i];
    EXPECT_EQ(d.phase, dups::ScanPhase::discovering);
    EXPECT_EQ(d.current, i + 1);
    EXPECT_EQ(d.total, 0u);
    EXPECT_EQ(r.phase, dups::ScanPhase::reading_tags);
    EXPECT_EQ(r.current, i + 1);
    EXPECT_EQ(r.total, 12u);
  }
  EXPECT_EQ(rec.names(dups::ScanPhase::discovering), rec.names(dups::ScanPhase::reading_tags));
  auto names = rec.names(dups::ScanPhase::discovering);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "TWO.MP3", "artist1.mp3", "artist2.mp3", "blank.mp3", "five.mp3", "four.WAV",
                       "ft.mp3", "one.mp3", "single.mp3", "six.mp3", "three.mp3", "untagged.mp3"}));
}

// A folder with no audio, a missing path and a regular file all give an empty result and no
// progress call.
TEST(Scan, EmptyOrMissingFolderGivesNothingAndNoEvent) {
  TempDir dir;
  orvale_test::write_text(dir / "only.txt", "x");
  for (const auto& folder : {dir.path(), dir / "missing", dir / "only.txt"}) {
    Recorder rec;
    const auto result = dups::scan_for_duplicates(folder.string(), rec.progress());
    EXPECT_TRUE(result.groups.empty());
    EXPECT_EQ(result.total_scanned, 0u);
    EXPECT_EQ(result.untagged_count, 0u);
    EXPECT_TRUE(rec.steps.empty());
  }
}

// The links back to the parent, to the folder itself and to the root would loop if followed
// blindly. The walk must still end with each real file listed once, and the broken file link left
// out.
TEST(Walk, SymlinkCycleEndsAndBrokenLinksAreSkipped) {
  TempDir dir;
  write_mp3(dir / "m/top.mp3", std::nullopt, std::nullopt);
  write_mp3(dir / "m/a/inner.mp3", std::nullopt, std::nullopt);
  fs::create_directory_symlink("..", dir / "m/a/up");
  fs::create_directory_symlink(".", dir / "m/a/self");
  fs::create_directory_symlink(dir / "m", dir / "m/a/root");
  fs::create_symlink(dir / "gone.mp3", dir / "m/broken.mp3");

  std::vector<std::string> files;
  dups::collect_audio_files_into((dir / "m").string(), files, {});
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{(dir / "m/a/inner.mp3").string(),
                                             (dir / "m/top.mp3").string()}));
}

// The drive's trash holds the copies this finder sent there.
TEST(Walk, DrivesOwnFoldersAreLeftOut) {
  // Each drive system folder is skipped with everything below it, while the look-alike names are
  // walked.
  TempDir dir;
  std::vector<std::string> kept;
  for (std::string_view name : orvale_test::kDriveSystemFolders)
    write_mp3(dir / "m" / std::string(name) / "files/a.mp3", std::nullopt, std::nullopt);
  for (std::string_view name : orvale_test::kLookalikeFolders) {
    write_mp3(dir / "m" / std::string(name) / "a.mp3", std::nullopt, std::nullopt);
    kept.push_back((dir / "m" / std::string(name) / "a.mp3").string());
  }
  std::vector<std::string> files;
  dups::collect_audio_files_into((dir / "m").string(), files, {});
  std::sort(files.begin(), files.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(files, kept);
}

// One file is reached four ways: its own path, a directory link, a file link and a hard link. All
// four count in total_scanned, yet they never group together. With a real copy added, the group
// holds exactly two tracks: the copy and one of the four paths.
TEST(Scan, OneFileReachedByManyPathsIsNeverItsOwnDuplicate) {
  TempDir dir;
  const fs::path song = dir / "m/x/real/song.mp3";
  write_mp3(song, "Artist", "Song");
  fs::create_directories(dir / "m/y");
  fs::create_directory_symlink(dir / "m/x/real", dir / "m/y/link");
  fs::create_symlink(song, dir / "m/y/alias.mp3");
  fs::create_hard_link(song, dir / "m/y/hard.mp3");
  const std::vector<std::string> same_file = {song.string(), (dir / "m/y/link/song.mp3").string(),
                                              (dir / "m/y/alias.mp3").string(),
                                              (dir / "m/y/hard.mp3").string()};

  const auto alone = dups::scan_for_duplicates((dir / "m").string(), {});
  EXPECT_EQ(alone.total_scanned, 4u);
  EXPECT_EQ(alone.untagged_count, 0u);
  EXPECT_TRUE(alone.groups.empty());

  write_mp3(dir / "m/z/copy.mp3", "Artist", "Song");
  const auto with_copy = dups::scan_for_duplicates((dir / "m").string(), {});
  EXPECT_EQ(with_copy.total_scanned, 5u);
  ASSERT_EQ(with_copy.groups.size(), 1u);
  const auto& tracks = with_copy.groups[0].tracks;
  ASSERT_EQ(tracks.size(), 2u);
  // Track order within the group is not fixed, so find which index holds the copy.
  const int copy = tracks[0].path == (dir / "m/z/copy.mp3").string() ? 0 : 1;
  EXPECT_EQ(tracks[copy].path, (dir / "m/z/copy.mp3").string());
  EXPECT_NE(std::find(same_file.begin(), same_file.end(), tracks[1 - copy].path), same_file.end())
      << tracks[1 - copy].path;
}

// The walk appends to a list that is not empty, and its count continues from the list's size: one
// existing entry plus one found file reports 2.
TEST(Walk, AppendsAfterExistingFilesAndCountsFromThem) {
  TempDir dir;
  write_mp3(dir / "m/a.mp3", std::nullopt, std::nullopt);
  std::vector<std::string> files{"earlier"};
  Recorder rec;
  dups::collect_audio_files_into((dir / "m").string(), files, rec.progress());
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(rec.steps.size(), 1u);
  EXPECT_EQ(rec.steps[0].current, 2u);
  EXPECT_EQ(rec.steps[0].file_name, "a.mp3");
}

// For a name with a byte that is not valid UTF-8, discovering sends no name, while reading_tags
// always sends one. The track path swaps that byte for the replacement character.
TEST(Walk, NonUtf8NamesGiveNullEventNameAndReplacedPathText) {
  TempDir dir;
  write_mp3(dir / "m/bad\xFFname.mp3", "Same", "Tune");
  write_mp3(dir / "m/good.mp3", "Same", "Tune");
  Recorder rec;
  const auto result = dups::scan_for_duplicates((dir / "m").string(), rec.progress());
  ASSERT_EQ(result.groups.size(), 1u);
  bool seen_null = false;
  for (const auto& s : rec.steps) {
    if (s.phase == dups::ScanPhase::discovering && !s.file_name) seen_null = true;
    if (s.phase == dups::ScanPhase::reading_tags) {
      ASSERT_TRUE(s.file_name.has_value());
    }
  }
  EXPECT_TRUE(seen_null);
  bool replaced = false;
  for (const auto& t : result.groups[0].tracks)
    replaced |= t.path == (dir / "m").string() + "/bad\xEF\xBF\xBDname.mp3";
  EXPECT_TRUE(replaced);
}

}  // namespace
