/*
 * Tests the crate-references store, in which CrateReferences maps a crate file name to an ordered
 * list of track paths. refs::save writes it as JSON to Orvale/crate_references.json under the
 * given folder, and refs::load reads it back. The tests pin the exact written text, the loader's
 * rules on types, duplicates and byte order marks, and the in-memory edits. Those edits are add,
 * remove_crate, rename_track_path, rename_track_folder and rename_crate_prefix.
 */
#include "serato/crate_references.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace {

namespace refs = orvale_app_lib::serato::crate_references;
using orvale_test::read_text;
using orvale_test::TempDir;
using orvale_test::write_text;

// A state file whose text is no record fails with the reader's words after
// the file's name.
std::string damaged(const std::filesystem::path& path, const std::string& detail) {
  // The expected messages are built here from the path and the reader's detail, so any wording
  // change in the loader must be mirrored in this helper.
  return "O arquivo '" + path.string() + "' está danificado e não pôde ser lido: " + detail;
}
using refs::CrateReferences;
using List = std::vector<std::string>;
using Map = std::map<std::string, List>;

TEST(CrateReferences, SavesTheWrittenFormAndLoadsItBack) {
  TempDir dir;
  auto empty = refs::load(dir.path());
  ASSERT_TRUE(empty.ok()) << empty.error().message;
  EXPECT_EQ(*empty, CrateReferences{});
  // Loading with no state file yields an empty store and creates no folder; only a save does that.
  EXPECT_FALSE(std::filesystem::exists(dir / "Orvale"));

  CrateReferences r;
  // The quotes in this path must come out escaped as \" in the JSON.
  r.add("A.crate", "/m/a \"1\".mp3");
  r.add("A%%B.crate", "/m/b.mp3");
  // operator[] creates an empty list, so a crate without tracks is still saved, as [].
  r.references["C.crate"];
  ASSERT_TRUE(refs::save(dir.path(), r).ok());
  // Keys come out in byte order, so "A%%B.crate" precedes "A.crate" because '%' sorts below '.'.
  EXPECT_EQ(read_text(dir / "Orvale/crate_references.json"),
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"references\": {\n"
            "    \"A%%B.crate\": [\n"
            "      \"/m/b.mp3\"\n"
            "    ],\n"
            "    \"A.crate\": [\n"
            "      \"/m/a \\\"1\\\".mp3\"\n"
            "    ],\n"
            "    \"C.crate\": []\n"
            "  }\n"
            "}");
  auto back = refs::load(dir.path());
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(*back, r);

  // An empty store writes "{}" on one line rather than an empty indented block.
  ASSERT_TRUE(refs::save(dir.path(), CrateReferences{}).ok());
  EXPECT_EQ(read_text(refs::references_path(dir.path())),
            "{\n  \"schema_version\": 1,\n  \"references\": {}\n}");
}

TEST(CrateReferences, ReadRules) {
  TempDir dir;
  const auto path = refs::references_path(dir.path());
  // Schema version 0 is accepted and kept, and the unknown key "x" is ignored.
  write_text(path, R"({"schema_version": 0, "x": [], "references": {"A.crate": ["/a"]}})");
  auto loaded = refs::load(dir.path());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(loaded->schema_version, 0u);
  EXPECT_EQ(loaded->references, (Map{{"A.crate", {"/a"}}}));

  // A single non-string element fails the whole load.
  write_text(path, R"({"references": {"A.crate": ["/a", 3]}})");
  auto wrong = refs::load(dir.path());
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message, damaged(path, "invalid type: integer `3`, expected a string"));

  // A repeated crate would lose one of its lists; a repeated ignored key is harmless.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"references": {"A.crate": ["/a"], "A.crate": ["/b"]}})",
       "duplicate entry `A.crate` at key `references`"},
      {R"({"references": {}, "references": {"A.crate": ["/a"]}})", "duplicate field `references`"},
  };
  // A repeated crate key or a repeated "references" field is refused, and never resolved by
  // letting one copy win.
  for (const auto& [text, message] : refused) {
    write_text(path, text);
    auto repeated = refs::load(dir.path());
    ASSERT_FALSE(repeated.ok()) << text;
    EXPECT_EQ(repeated.error().message, damaged(path, message));
  }
  // Repeating an ignored key still loads.
  write_text(path, R"({"x": 1, "x": 2})");
  EXPECT_TRUE(refs::load(dir.path()).ok());
  // A leading UTF-8 byte order mark is refused.
  write_text(path, "\xEF\xBB\xBF{}");
  EXPECT_FALSE(refs::load(dir.path()).ok());
}

TEST(CrateReferences, AddKeepsOrderAndSkipsExactDuplicates) {
  CrateReferences r;
  r.add("A.crate", "/m/a.mp3");
  r.add("A.crate", "/m/b.mp3");
  r.add("A.crate", "/m/a.mp3");
  r.add("A.crate", "/m/A.mp3");
  // The second "/m/a.mp3" is skipped. "/m/A.mp3" is kept because the comparison is case-sensitive.
  EXPECT_EQ(r.references["A.crate"], (List{"/m/a.mp3", "/m/b.mp3", "/m/A.mp3"}));
  // Removing an unknown crate does nothing.
  r.remove_crate("none.crate");
  r.remove_crate("A.crate");
  EXPECT_TRUE(r.references.empty());
}

TEST(CrateReferences, RenameTrackPathReplacesEveryOccurrence) {
  CrateReferences r;
  r.references = {{"A.crate", {"/old", "/x", "/old"}}, {"B.crate", {"/new", "/old"}}};
  r.rename_track_path("/old", "/new");
  // Replacement does not deduplicate, so B.crate ends up holding "/new" twice.
  EXPECT_EQ(r.references,
            (Map{{"A.crate", {"/new", "/x", "/new"}}, {"B.crate", {"/new", "/new"}}}));
  r.rename_track_path("/x", "/x");
  EXPECT_EQ(r.references["A.crate"], (List{"/new", "/x", "/new"}));
}

TEST(CrateReferences, RenameTrackFolderMovesOnlyPathsBelowIt) {
  CrateReferences r;
  r.references = {{"A.crate", {"/m/House/x.mp3", "/m/Housework/y.mp3", "/m/House/Deep/z.mp3"}},
                  {"B.crate", {"/m/House", "/m/Other/House/w.mp3"}}};
  r.rename_track_folder("/m/House", "/m/Club/House");
  // Only paths equal to the folder or under it at a "/" boundary move. "/m/Housework" does not
  // match, and neither does "/m/Other/House" because the match must start at the beginning.
  EXPECT_EQ(
      r.references,
      (Map{{"A.crate", {"/m/Club/House/x.mp3", "/m/Housework/y.mp3", "/m/Club/House/Deep/z.mp3"}},
           {"B.crate", {"/m/Club/House", "/m/Other/House/w.mp3"}}}));
}

TEST(CrateReferences, RenameCratePrefixMovesTheCrateAndItsSubCrates) {
  CrateReferences r;
  r.references = {{"House.crate", {"/h"}},
                  {"House%%Deep.crate", {"/d"}},
                  {"Housework.crate", {"/w"}},
                  {"House Music.crate", {"/m"}}};
  // Matching is by "%%" segments: "House" and "House%%Deep" move, while "Housework" and "House
  // Music" stay as they are.
  r.rename_crate_prefix({"House"}, {"Club", "House"});
  EXPECT_EQ(r.references, (Map{{"Club%%House.crate", {"/h"}},
                               {"Club%%House%%Deep.crate", {"/d"}},
                               {"Housework.crate", {"/w"}},
                               {"House Music.crate", {"/m"}}}));
}

TEST(CrateReferences, RenameCratePrefixAppendsToAnExistingTarget) {
  CrateReferences r;
  r.references = {{"A.crate", {"/1", "/2"}}, {"B.crate", {"/2"}}, {"A%%x", {"/3"}}};
  r.rename_crate_prefix({"A"}, {"B"});
  // A's list is appended after B's existing list without deduplication, giving "/2","/1","/2". The
  // key "A%%x" has no ".crate" suffix, yet it comes out as "B%%x.crate".
  EXPECT_EQ(r.references, (Map{{"B.crate", {"/2", "/1", "/2"}}, {"B%%x.crate", {"/3"}}}));

  const Map before = r.references;
  r.rename_crate_prefix({}, {"C"});
  r.rename_crate_prefix({"B"}, {"B"});
  // An empty source prefix and a rename onto the same name both leave the map unchanged.
  EXPECT_EQ(r.references, before);
}

}  // namespace
