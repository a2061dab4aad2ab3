/*
 * Tests the managed-crates manifest, in which Manifest maps a crate file name to the source_path
 * segments it was built from. manifest::save writes it to Orvale/managed_crates.json under the
 * given folder, and manifest::load reads it back under strict rules. The tests pin the exact
 * written text and key order, which unknown fields are ignored, and the precise message for each
 * kind of malformed file. They also cover register_crate and unregister in memory, and a save that
 * fails because the folder cannot be made.
 */
#include "serato/manifest.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace {

namespace manifest = orvale_app_lib::serato::manifest;
using manifest::Manifest;
using orvale_test::read_text;
using orvale_test::TempDir;
using orvale_test::write_text;

// A state file whose text is no record fails with the reader's words after
// the file's name.
std::string damaged(const std::filesystem::path& path, const std::string& detail) {
  // The expected messages are built here, so the loader's wording and this helper must change
  // together.
  return "O arquivo '" + path.string() + "' está danificado e não pôde ser lido: " + detail;
}

TEST(Manifest, MissingFolderLoadsEmptyAndFirstSaveCreatesIt) {
  TempDir dir;
  auto loaded = manifest::load(dir.path());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(*loaded, Manifest{});
  // A missing file gives schema version 1, not 0.
  EXPECT_EQ(loaded->schema_version, 1u);
  // Loading alone creates nothing on disk. The save below creates the Orvale folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "Orvale"));

  ASSERT_TRUE(manifest::save(dir.path(), *loaded).ok());
  EXPECT_EQ(read_text(dir / "Orvale/managed_crates.json"),
            "{\n  \"schema_version\": 1,\n  \"managed_crates\": {}\n}");
}

TEST(Manifest, WrittenFormHasKeysInByteOrder) {
  TempDir dir;
  Manifest m;
  m.register_crate("A.crate", {"A"});
  m.register_crate("AB.crate", {});
  m.register_crate("A%%B.crate", {"A", "B"});
  m.register_crate("\xC3\x89t\xC3\xA9.crate", {"\xC3\x89t\xC3\xA9"});
  ASSERT_TRUE(manifest::save(dir.path(), m).ok());
  EXPECT_EQ(read_text(manifest::manifest_path(dir.path())),
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"managed_crates\": {\n"
            "    \"A%%B.crate\": {\n"
            "      \"source_path\": [\n"
            "        \"A\",\n"
            "        \"B\"\n"
            "      ]\n"
            "    },\n"
            "    \"A.crate\": {\n"
            "      \"source_path\": [\n"
            "        \"A\"\n"
            "      ]\n"
            "    },\n"
            "    \"AB.crate\": {\n"
            "      \"source_path\": []\n"
            "    },\n"
            "    \"\xC3\x89t\xC3\xA9.crate\": {\n"
            "      \"source_path\": [\n"
            "        \"\xC3\x89t\xC3\xA9\"\n"
            "      ]\n"
            "    }\n"
            "  }\n"
            "}");
  auto back = manifest::load(dir.path());
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(*back, m);
}

TEST(Manifest, ReadRules) {
  TempDir dir;
  const auto path = manifest::manifest_path(dir.path());
  // "{}" loads as an empty manifest, so both top-level fields are optional.
  write_text(path, "{}");
  auto empty = manifest::load(dir.path());
  ASSERT_TRUE(empty.ok()) << empty.error().message;
  EXPECT_EQ(*empty, Manifest{});

  // Unknown keys are ignored and gone after the next save; the version stays.
  write_text(path,
             R"({"schema_version": 7, "extra": true,
                 "managed_crates": {"A.crate": {"source_path": ["A"], "note": 1}}})");
  auto kept = manifest::load(dir.path());
  ASSERT_TRUE(kept.ok()) << kept.error().message;
  ASSERT_TRUE(manifest::save(dir.path(), *kept).ok());
  // The version 7 written earlier survives the save, but "extra" and "note" are dropped.
  EXPECT_EQ(read_text(path),
            "{\n  \"schema_version\": 7,\n  \"managed_crates\": {\n    \"A.crate\": {\n"
            "      \"source_path\": [\n        \"A\"\n      ]\n    }\n  }\n}");
}

TEST(Manifest, InvalidFilesFailTheWholeLoad) {
  TempDir dir;
  // Inside an entry, source_path is required. 4294967296 is one past the u32 maximum and -1 is
  // below its range, so both are refused. Duplicate fields or crate names at any level are refused
  // too.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"managed_crates": {"A.crate": {}}})", "missing field `source_path`"},
      {R"({"schema_version": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at key `schema_version`"},
      {R"({"schema_version": -1})",
       "invalid value: integer `-1`, expected u32 at key `schema_version`"},
      {R"({"schema_version": "1"})",
       "invalid type: string \"1\", expected u32 at key `schema_version`"},
      {R"({"managed_crates": []})",
       "invalid type: sequence, expected a map at key `managed_crates`"},
      {R"({"managed_crates": {"A.crate": {"source_path": "A"}}})",
       "invalid type: string \"A\", expected a sequence"},
      {"[]", "invalid type: sequence, expected struct Manifest"},
      {R"({"schema_version": 1, "schema_version": 2})", "duplicate field `schema_version`"},
      {R"({"managed_crates": {"A.crate": {"source_path": ["A"], "source_path": ["B"]}}})",
       "duplicate field `source_path`"},
      {R"({"managed_crates": {"A.crate": {"source_path": ["A"]}, "A.crate": {"source_path": []}}})",
       "duplicate entry `A.crate` at key `managed_crates`"},
  };
  for (const auto& [text, message] : cases) {
    write_text(manifest::manifest_path(dir.path()), text);
    auto loaded = manifest::load(dir.path());
    ASSERT_FALSE(loaded.ok()) << text;
    EXPECT_EQ(loaded.error().message, damaged(manifest::manifest_path(dir.path()), message));
  }
  write_text(manifest::manifest_path(dir.path()), "{");
  auto broken = manifest::load(dir.path());
  ASSERT_FALSE(broken.ok());
  // A truncated document reports its position, here just after the "{".
  EXPECT_NE(broken.error().message.find("line 1, column 2"), std::string::npos)
      << broken.error().message;
  write_text(manifest::manifest_path(dir.path()), "\xEF\xBB\xBF{}");
  auto marked = manifest::load(dir.path());
  ASSERT_FALSE(marked.ok());
  // A byte order mark is refused at the very first column.
  EXPECT_NE(marked.error().message.find("line 1, column 1"), std::string::npos)
      << marked.error().message;
  write_text(manifest::manifest_path(dir.path()), "{\"a\xFF\": 1}");
  auto not_utf8 = manifest::load(dir.path());
  ASSERT_FALSE(not_utf8.ok());
  // A byte that is not UTF-8 fails the whole stream before any JSON rule applies.
  EXPECT_EQ(not_utf8.error().message,
            damaged(manifest::manifest_path(dir.path()), "stream did not contain valid UTF-8"));
}

TEST(Manifest, RegisterReplacesAndUnregisterRemoves) {
  Manifest m;
  m.register_crate("A.crate", {"A"});
  // Registering again replaces the earlier source_path and does not merge with it.
  m.register_crate("A.crate", {"B", "A"});
  ASSERT_EQ(m.managed_crates.size(), 1u);
  EXPECT_EQ(m.managed_crates["A.crate"].source_path, (std::vector<std::string>{"B", "A"}));
  // Unregistering an unknown crate does nothing.
  m.unregister("missing.crate");
  m.unregister("A.crate");
  EXPECT_TRUE(m.managed_crates.empty());
}

TEST(Manifest, SaveFailsWhenTheFolderCannotBeMade) {
  TempDir dir;
  // A plain file named Orvale blocks creating the folder, and the message is the system's text for
  // that.
  write_text(dir / "Orvale", "a file in the way");
  auto saved = manifest::save(dir.path(), Manifest{});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message, "Um dos nomes do caminho não é uma pasta");
}

}  // namespace
