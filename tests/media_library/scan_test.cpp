/*
 * Tests media_library::scan, which walks a music folder into a tree of MediaLibrary nodes, each
 * with a name, its track paths, its child folders and a read error. It also tests is_media, the
 * name test that decides which files are tracks, and file_name_of. The tests build folders, links
 * and files on disk, some on a FaultDrive that injects errors at open, list or look-up or detaches
 * a folder mid-scan. They then compare the tree's names, paths, counts and errors. With scan's
 * second argument true, children and tracks are sorted by bytes; with false only membership is
 * checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "fs/open_folder.h"
#include "media_library/media_library.h"
#include "support/drive_system_folders.h"
#include "support/fault_drive.h"
#include "support/test_support.h"

namespace {

using orvale_app_lib::media_library::file_name_of;
using orvale_app_lib::media_library::is_media;
using orvale_app_lib::media_library::MediaLibrary;
using orvale_app_lib::media_library::scan;
using orvale_test::FaultDrive;
using orvale_test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

// Tests touch paths whose folders were never created, so write_text makes the missing parents.
void touch(const fs::path& path) { orvale_test::write_text(path, ""); }

std::vector<std::string> names_of(const std::vector<MediaLibrary>& nodes) {
  std::vector<std::string> names;
  for (const auto& n : nodes) names.push_back(n.name);
  return names;
}

// Returns the first direct child with that name, or nullptr so tests can assert presence before
// dereferencing.
const MediaLibrary* child(const MediaLibrary& node, const std::string& name) {
  for (const auto& c : node.children)
    if (c.name == name) return &c;
  return nullptr;
}

// Files under each drive system folder are left out entirely, while folders whose names only look
// like them are kept, each with one track.
TEST(MediaScan, DrivesOwnFoldersAreLeftOut) {
  TempDir dir;
  std::vector<std::string> kept;
  for (std::string_view name : orvale_test::kDriveSystemFolders)
    touch(dir / std::string(name) / "files/trashed.mp3");
  for (std::string_view name : orvale_test::kLookalikeFolders) {
    touch(dir / std::string(name) / "kept.mp3");
    kept.emplace_back(name);
  }
  const MediaLibrary tree = scan(dir.path(), true);
  EXPECT_THAT(names_of(tree.children), ::testing::UnorderedElementsAreArray(kept));
  EXPECT_EQ(tree.total_number_of_tracks(), kept.size());
}

TEST(MediaScan, SortsFoldersAndTracksByBytesOnlyWhenAsked) {
  TempDir dir;
  for (const char* f : {"b", "A", "Ab"}) fs::create_directories(dir / f);
  for (const char* f : {"b.mp3", "B.mp3", "a.wav"}) touch(dir / f);
  const std::string base = dir.path().string() + "/";

  // In byte order upper case precedes lower case, so "B.mp3" comes before "a.wav", and folders go
  // "A", "Ab", "b".
  const MediaLibrary sorted = scan(dir.path(), true);
  EXPECT_THAT(names_of(sorted.children), ElementsAre("A", "Ab", "b"));
  EXPECT_THAT(sorted.tracks, ElementsAre(base + "B.mp3", base + "a.wav", base + "b.mp3"));

  // With sorting off the order is whatever the listing gives, so only the set is compared.
  const MediaLibrary listed = scan(dir.path(), false);
  EXPECT_THAT(names_of(listed.children), UnorderedElementsAre("A", "Ab", "b"));
  EXPECT_THAT(listed.tracks, UnorderedElementsAre(base + "B.mp3", base + "a.wav", base + "b.mp3"));
}

TEST(MediaScan, TrackTestIsASuffixTestOnTheLowerCasedName) {
  struct Case {
    const char* name;
    bool media;
  };
  // A match needs an accepted suffix on the lowercased name, so ".mp3" alone counts but "mp3" and
  // "xmp3" do not. Names starting "._" are excluded, yet "_song.mp3" is kept. A name ending in
  // ".part.mp3" is excluded while "part.mp3" and "x.part.wav" are kept.
  const Case cases[] = {
      {"track.mp3", true},
      {"clip.m4a", true},
      {"video.mpeg", true},
      {"old.aif", true},
      {"x.dv", true},
      {".mp3", true},
      {"a.qtz", true},
      {"song.aiff", false},
      {"song.flac", false},
      {"notes.txt", false},
      {"cover.jpg", false},
      {"x.m4v", false},
      {"x.webm", false},
      {"mp3", false},
      {"x.wma", false},
      {"xmp3", false},
      {"._song.mp3", false},
      {"._clip.m4a", false},
      {"_song.mp3", true},
      {"._", false},
      // A download's file before it is whole and named.
      {"banda - faixa.part.mp3", false},
      {".part.mp3", false},
      {"part.mp3", true},
      {"x.part.wav", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_media(c.name), c.media) << c.name;

  TempDir dir;
  for (const char* f :
       {"Track.MP3", "CLIP.M4A", "._song.mp3", "song.mp3", "song.aiff", ".hidden.wav",
        "Banda - Faixa.part.mp3", "Banda - Faixa (2).PART.MP3", "日本.part.mp3"})
    touch(dir / f);
  // Folders are never tracks, even when named like one, and hidden folders are still scanned as
  // children.
  fs::create_directories(dir / "set.mp3");
  fs::create_directories(dir / ".hidden");
  const MediaLibrary root = scan(dir.path(), true);
  const std::string base = dir.path().string() + "/";
  // Byte order puts "." before upper case and upper before lower; the upper-case ".part" name and
  // the non-Latin one are dropped too.
  EXPECT_THAT(root.tracks, ElementsAre(base + ".hidden.wav", base + "CLIP.M4A", base + "Track.MP3",
                                       base + "song.mp3"));
  EXPECT_THAT(names_of(root.children), ElementsAre(".hidden", "set.mp3"));
}

TEST(MediaScan, InvalidUtf8NamesBecomeReplacementCharacters) {
  TempDir dir;
  // Invalid bytes in folder and file names come out as the replacement character's bytes, in the
  // node name and in the track path alike.
  fs::create_directories(dir / "bad\xfe");
  touch(dir / "bad\xfe" / "\xff.mp3");
  const MediaLibrary root = scan(dir.path(), true);
  ASSERT_THAT(names_of(root.children), ElementsAre("bad\xEF\xBF\xBD"));
  EXPECT_THAT(root.children[0].tracks,
              ElementsAre(dir.path().string() + "/bad\xEF\xBF\xBD/\xEF\xBF\xBD.mp3"));
}

TEST(MediaScan, CountsTracksAndFoldersBelowTheRoot) {
  TempDir dir;
  fs::create_directories(dir / "A" / "A1");
  fs::create_directories(dir / "B" / "B1");
  fs::create_directories(dir / "Empty");
  touch(dir / "top.mp3");
  touch(dir / "A" / "A1" / "x.mp3");
  touch(dir / "B" / "y.ogg");
  const MediaLibrary root = scan(dir.path(), true);
  // The root node is named "." whatever folder was scanned.
  EXPECT_EQ(root.name, ".");
  EXPECT_THAT(root.tracks, ElementsAre(dir.path().string() + "/top.mp3"));
  EXPECT_EQ(root.total_number_of_tracks(), 3u);
  // Three tracks, the .ogg among them; five directories: A, A1, B, B1 and Empty, the root itself
  // not counted.
  EXPECT_EQ(root.total_number_of_directories(), 5u);
  const MediaLibrary* empty = child(root, "Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_THAT(empty->tracks, IsEmpty());
  EXPECT_THAT(empty->children, IsEmpty());
}

TEST(MediaScan, MissingFolderIsAnEmptyTree) {
  TempDir dir;
  // A folder that does not exist gives an empty root, not an error.
  const MediaLibrary root = scan(dir / "nothing", true);
  EXPECT_EQ(root.name, ".");
  EXPECT_EQ(root.total_number_of_tracks(), 0u);
  EXPECT_THAT(root.children, IsEmpty());
}

TEST(MediaScan, UnreadableSubFolderIsAnEmptyNodeWithItsError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  TempDir dir;
  touch(dir / "Locked" / "x.mp3");
  touch(dir / "Open" / "y.mp3");
  // With no permissions Locked cannot be listed: it stays in the tree as an empty node carrying
  // EACCES, and its sibling is scanned as usual.
  fs::permissions(dir / "Locked", fs::perms::none);
  const MediaLibrary root = scan(dir.path(), true);
  ASSERT_THAT(names_of(root.children), ElementsAre("Locked", "Open"));
  EXPECT_THAT(root.children[0].tracks, IsEmpty());
  EXPECT_EQ(root.children[0].read_error, EACCES);
  EXPECT_EQ(root.children[1].tracks.size(), 1u);
}

// A folder of a failing or pulled drive that its parent lists but that
// answers an error, "not found" included, is known to be there, not to be
// empty: only what its parent does not list is gone.
TEST(MediaScan, ListedFolderThatAnswersAnErrorCarriesIt) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  using At = FaultDrive::At;
  struct Case {
    const char* what;
    FaultDrive::Fault fault;
    bool unknown_types;
    std::string carrier;  // the folder that carries the error
  };
  // Only the folder that answered the error carries it, empty, while set.mp3 and Techno are still
  // scanned. With unknown_types the entries come without their kind, so the failing look-up
  // happens while listing Set, and Set carries the error instead.
  const Case cases[] = {
      {"cannot be opened", {At::open, "Music/Set/House", EIO}, false, "House"},
      {"no permission", {At::open, "Music/Set/House", EACCES}, false, "House"},
      {"pulled", {At::open, "Music/Set/House", ENOTCONN}, false, "House"},
      {"opened as not found", {At::open, "Music/Set/House", ENOENT}, false, "House"},
      {"listing cut short", {At::list, "Music/Set/House", EIO}, false, "House"},
      {"listing cut short as not found", {At::list, "Music/Set/House", ENOENT}, false, "House"},
      {"own entry unreadable", {At::look_up, "Music/Set/House", EIO}, false, "House"},
      {"own entry not found", {At::look_up, "Music/Set/House", ENOENT}, false, "House"},
      // Without the entry's kind nobody can tell it was a folder: its parent's
      // listing is not whole.
      {"entry of unknown kind", {At::look_up, "Music/Set/House", EIO}, true, "Set"},
      {"entry of unknown kind not found", {At::look_up, "Music/Set/House", ENOENT}, true, "Set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh drive, and its fault is set only after the files are written.
    FaultDrive drive(c.unknown_types);
    touch(drive.backing() / "Music/Set/set.mp3");
    touch(drive.backing() / "Music/Set/House/a.mp3");
    touch(drive.backing() / "Music/Set/House/Deep/b.mp3");
    touch(drive.backing() / "Music/Set/Techno/t.mp3");
    drive.fail({c.fault});

    const MediaLibrary root = scan(drive.root() / "Music", true);
    ASSERT_THAT(names_of(root.children), ElementsAre("Set"));
    const MediaLibrary& set = root.children[0];
    if (c.carrier == "Set") {
      EXPECT_EQ(set.read_error, c.fault.err);
      EXPECT_THAT(set.tracks, IsEmpty());
      EXPECT_THAT(set.children, IsEmpty());
      continue;
    }
    EXPECT_EQ(set.read_error, 0);
    EXPECT_EQ(set.tracks.size(), 1u);
    EXPECT_NE(child(set, "Techno"), nullptr);
    const MediaLibrary* house = child(set, "House");
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->read_error, c.fault.err);
    EXPECT_THAT(house->tracks, IsEmpty());
    EXPECT_THAT(house->children, IsEmpty());
  }
}

// A drive lazily unmounted while the scan lists it leaves its mount point
// leading to the empty folder beneath: the scan of the folder held open goes
// on over the drive it began on, and names the tracks by the path it was
// opened at.
TEST(MediaScan, HeldFolderIsListedWholeWhenItsDriveLeavesMidway) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  for (const char* folder : {"G01", "G02", "G03", "G04"}) {
    touch(drive.backing() / folder / "intro.mp3");
    touch(drive.backing() / folder / "Sub" / "deep.mp3");
  }
  // The root is opened before the detach and scan gets the open folder, not a path, so it keeps
  // listing through that handle.
  auto music = orvale_app_lib::fs::OpenFolder::open(drive.root());
  ASSERT_TRUE(music.ok());
  drive.fail({{FaultDrive::At::detach, "G02", 0}});

  const MediaLibrary root = scan(*music, true);
  // Checks the detach happened: the mount point now leads to the empty folder beneath.
  ASSERT_FALSE(fs::exists(drive.root() / "G01")) << "the drive never left";
  ASSERT_THAT(names_of(root.children), ElementsAre("G01", "G02", "G03", "G04"));
  // Eight tracks: intro.mp3 and Sub/deep.mp3 in each of four folders.
  EXPECT_EQ(root.total_number_of_tracks(), 8u);
  for (const MediaLibrary& folder : root.children) {
    SCOPED_TRACE(folder.name);
    EXPECT_EQ(folder.read_error, 0);
    // Track paths are built from the path the root was opened at, not from where the drive now is.
    EXPECT_THAT(folder.tracks,
                ElementsAre(drive.root().string() + "/" + folder.name + "/intro.mp3"));
    ASSERT_THAT(names_of(folder.children), ElementsAre("Sub"));
    EXPECT_EQ(folder.children[0].tracks.size(), 1u);
  }
}

TEST(MediaScan, FollowsFolderLinksAndKeepsTheLinkInThePath) {
  TempDir music;
  TempDir elsewhere;
  touch(elsewhere / "x.mp3");
  // The folder link is followed under its own name and the file link counts as a track; the
  // dangling link is left out.
  fs::create_directory_symlink(elsewhere.path(), music / "Live");
  fs::create_symlink(elsewhere / "x.mp3", music / "linked.mp3");
  fs::create_symlink(music / "gone.mp3", music / "dangling.mp3");
  const MediaLibrary root = scan(music.path(), true);
  EXPECT_THAT(root.tracks, ElementsAre(music.path().string() + "/linked.mp3"));
  ASSERT_THAT(names_of(root.children), ElementsAre("Live"));
  EXPECT_THAT(root.children[0].tracks, ElementsAre(music.path().string() + "/Live/x.mp3"));
}

TEST(MediaScan, LinkCycleEndsWhileTwoRoutesToOneFolderCountTwice) {
  TempDir music;
  touch(music / "House" / "x.mp3");
  touch(music / "Shared" / "s.mp3");
  // "up" points back to the root and "self" to House itself, both cycles; "alias" reaches Shared
  // by a second route.
  fs::create_directory_symlink(music.path(), music / "House" / "up");  // back to the root
  fs::create_directory_symlink(music / "House", music / "House" / "self");
  fs::create_directory_symlink(music / "Shared", music / "House" / "alias");

  const MediaLibrary root = scan(music.path(), true);
  ASSERT_THAT(names_of(root.children), ElementsAre("House", "Shared"));
  const MediaLibrary& house = root.children[0];
  // "up" and "self" lead to folders already on the route and are dropped, ending the cycle;
  // "alias" is kept.
  EXPECT_THAT(names_of(house.children), ElementsAre("alias"));
  EXPECT_THAT(house.children[0].tracks, ElementsAre(music.path().string() + "/House/alias/s.mp3"));
  // Tracks: House/x, Shared/s and alias/s; directories: House, Shared and alias.
  EXPECT_EQ(root.total_number_of_tracks(), 3u);
  EXPECT_EQ(root.total_number_of_directories(), 3u);
}

TEST(MediaScan, RelativeFolderGivesAbsoluteTrackPaths) {
  TempDir dir;
  touch(dir / "Music" / "a.mp3");
  const fs::path before = fs::current_path();
  // The working folder is process-wide, so it is restored right after the scan; the relative path
  // must still yield absolute track paths.
  fs::current_path(dir.path());
  const MediaLibrary root = scan("Music", true);
  fs::current_path(before);
  EXPECT_THAT(root.tracks, ElementsAre(dir.path().string() + "/Music/a.mp3"));
}

TEST(MediaScan, FileNameOfTakesTheLastComponent) {
  // file_name_of ignores a trailing slash or ".", gives empty for ".." and the root, and replaces
  // invalid bytes as scan does.
  EXPECT_EQ(file_name_of("/a/b.mp3"), "b.mp3");
  EXPECT_EQ(file_name_of("/a/b/"), "b");
  EXPECT_EQ(file_name_of("/a/b/."), "b");
  EXPECT_EQ(file_name_of("/a/.."), "");
  EXPECT_EQ(file_name_of("/"), "");
  EXPECT_EQ(file_name_of("x\xff"), "x\xEF\xBF\xBD");
}

}  // namespace
