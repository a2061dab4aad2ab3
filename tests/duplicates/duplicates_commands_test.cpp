/*
 * Checks the two duplicate-finder commands as the command table exposes them: how each is
 * scheduled, which argument keys they read, how they refuse bad folder paths, what a scan returns
 * and which progress events it sends, and the exact JSON each result record becomes. Each test
 * looks a command up by name and runs it with a JSON argument object against a fake app handle. It
 * then reads back the result or the error, together with the events that handle recorded.
 */
#include "commands/duplicates_commands.h"

#include <gtest/gtest.h>

#include "commands/command.h"
#include "duplicates/audio_fixture.h"
#include "support/command_lookup.h"
#include "support/test_support.h"

namespace cmd = orvale_app_lib::commands;
namespace dups = orvale_app_lib::duplicates;
using Json = orvale_app_lib::commands::Json;

namespace {

using orvale_test::command;

// Both commands must carry the serial run mode.
TEST(DuplicatesCommands, BothRunOneAtATimeOffTheMainThread) {
  EXPECT_EQ(command("scan_duplicates").runs, cmd::Runs::serial);
  EXPECT_EQ(command("delete_duplicate_tracks").runs, cmd::Runs::serial);
}

// A path that does not exist and a path naming a plain file both get the same error naming the
// path. The check comes before any walk, so not even a discovering event is sent.
TEST(DuplicatesCommands, ScanRefusesWhatIsNotAFolderWithoutEvents) {
  orvale_test::TempDir dir;
  orvale_test::write_text(dir / "file.mp3", "x");
  for (const auto& path : {(dir / "missing").string(), (dir / "file.mp3").string()}) {
    orvale_test::FakeAppHandle app;
    auto r = command("scan_duplicates").run(Json{{"folderPath", path}}, app);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Pasta n\xC3\xA3o encontrada: " + path);
    EXPECT_TRUE(app.events().empty());
  }
}

// The explicit length 11 keeps the NUL and the ten bytes after it, which a plain C-string would
// drop. Without the refusal, a reader stopping at the NUL would scan the real folder m and its two
// duplicates.
TEST(DuplicatesCommands, ScanRefusesAFolderPathHoldingNul) {
  orvale_test::TempDir dir;
  orvale_test::write_mp3(dir / "m/a.mp3", "Artist", "Song");
  orvale_test::write_mp3(dir / "m/b.mp3", "Artist", "Song");
  const std::string cut = (dir / "m").string() + std::string("\0/elsewhere", 11);
  orvale_test::FakeAppHandle app;
  auto r = command("scan_duplicates").run(Json{{"folderPath", cut}}, app);
  ASSERT_FALSE(r.ok());
  // The expected message embeds the argument as its JSON dump, the form in which the NUL appears
  // in the error text.
  EXPECT_EQ(r.error().message,
            "invalid args `folderPath` for command `scan_duplicates`: invalid value: string " +
                Json(cut).dump() + ", expected a path without NUL characters");
  EXPECT_TRUE(app.events().empty());
}

// Keys are camelCase: a snake_case folder_path counts as the required folderPath being absent. An
// empty paths list is accepted and answers an empty array.
TEST(DuplicatesCommands, ArgumentKeysAreFolderPathAndPaths) {
  orvale_test::FakeAppHandle app;
  auto r = command("scan_duplicates").run(Json{{"folder_path", "/tmp"}}, app);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message,
            "invalid args `folderPath` for command `scan_duplicates`: command scan_duplicates "
            "missing required key folderPath");

  auto empty = command("delete_duplicate_tracks").run(Json{{"paths", Json::array()}}, app);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->is_array() && empty->empty()) << empty->dump();
}

// The second file differs only in case and a featuring suffix, so both fall into one group. Two
// files give two discovering events, whose total is 0, then two reading_tags events, the last at 2
// of 2: four in all.
TEST(DuplicatesCommands, ScanAnswersGroupsAndEmitsProgressEvents) {
  orvale_test::TempDir dir;
  orvale_test::write_mp3(dir / "m/a.mp3", "Artist", "Song");
  orvale_test::write_mp3(dir / "m/b.mp3", "artist", "song (ft. Guest)");
  orvale_test::FakeAppHandle app;

  auto r = command("scan_duplicates").run(Json{{"folderPath", (dir / "m").string()}}, app);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ((*r)["total_scanned"], 2);
  EXPECT_EQ((*r)["untagged_count"], 0);
  ASSERT_EQ((*r)["groups"].size(), 1u);
  EXPECT_EQ((*r)["groups"][0]["tracks"].size(), 2u);

  const auto events = app.events();
  ASSERT_EQ(events.size(), 4u);
  for (const auto& [name, payload] : events) EXPECT_EQ(name, "duplicates-scan-progress");
  EXPECT_EQ(events[0].second["phase"], "discovering");
  EXPECT_EQ(events[0].second["total"], 0);
  EXPECT_EQ(events[3].second["phase"], "reading_tags");
  EXPECT_EQ(events[3].second["current"], 2);
  EXPECT_EQ(events[3].second["total"], 2);
}

// Pins the key order and the null written for an absent optional. The track initializer is path,
// artist, title, album, duration_secs, file_size. untagged_count is left unset and dumps as 0.
TEST(DuplicatesCommands, RecordsWriteKeysInDeclaredOrder) {
  dups::DuplicatesScanResult result;
  result.groups.push_back({"A", "T", {{"/m/a.mp3", "A", "T", std::nullopt, 0, 12}}});
  result.total_scanned = 3;
  result.unreadable_folder_count = 2;
  EXPECT_EQ(cmd::duplicates_scan_result_to_json(result).dump(),
            R"({"groups":[{"artist":"A","title":"T","tracks":[{"path":"/m/a.mp3","artist":"A",)"
            R"("title":"T","album":null,"duration_secs":0,"file_size":12}]}],"total_scanned":3,)"
            R"("untagged_count":0,"unreadable_folder_count":2})");
  EXPECT_EQ(cmd::delete_outcome_to_json({"/x", false, "gone"}).dump(),
            R"({"path":"/x","deleted":false,"error":"gone"})");
  EXPECT_EQ(
      cmd::duplicates_progress_payload_to_json({dups::ScanPhase::reading_tags, 1, 2, std::nullopt})
          .dump(),
      R"({"phase":"reading_tags","current":1,"total":2,"file_name":null})");
}

}  // namespace
