// Every path a command reads from the page, in either form of its request,
// is refused before the command does anything when it holds a NUL or is not
// absolute; a crate reference's track path, in crate form, when it climbs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/command_lookup.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using orvale_app_lib::commands::Json;

// Each case gives one bad argument to a real command through run_command on a fresh FakeAppHandle.
// The loop then checks that nothing happened: no events, no config folder, the download script did
// not run, keep.mp3 still holds its text and no Subcrates folder was made.
TEST(PathArguments, NulAndRelativePathsAreRefusedBeforeAnythingRuns) {
  orvale_test::TempDir dir;
  const std::string abs = (dir / "music").string();
  fs::create_directories(abs);
  // Its text is read back after every case, so any move, delete or rewrite of this file would
  // show.
  orvale_test::write_text(dir / "music/keep.mp3", "only copy");
  const std::string keep = abs + "/keep.mp3";
  // A stand-in yt-dlp that leaves a mark when it runs.
  const fs::path bin = dir / "bin";
  // The script only touches `ran`, so that file's existence proves a command launched it.
  orvale_test::write_text(bin / "yt-dlp", "#!/bin/sh\ntouch '" + (dir / "ran").string() + "'\n");
  // owner_all includes the execute bit, so the script can actually run if a command gets that far.
  fs::permissions(bin / "yt-dlp", fs::perms::owner_all);

  // The explicit length of 4 keeps the embedded NUL; built from the literal alone, the string
  // would stop at "/m".
  const std::string nul("/m\0x", 4);
  const std::string nul_text =
      "invalid value: string \"/m\\u0000x\", expected a path without NUL "
      "characters";
  // An empty key leaves out the " em `key`" part, for cases whose expected message names no field.
  const auto relative = [](const std::string& path, const std::string& key) {
    return "Caminho inválido" + (key.empty() ? "" : " em `" + key + "`") + ": '" + path +
           "' não é absoluto.";
  };
  const auto climbing = [](const std::string& path) {
    return "Caminho inválido em `track_path`: '" + path + "' tem um componente '.' ou '..'.";
  };
  const Json sync = {
      {"music_library_path", abs}, {"serato_library_path", abs}, {"sort_alphabetically", false}};
  // Taking the object by value leaves sync untouched, so every case starts from the same valid
  // request.
  const auto with = [](Json object, const std::string& key, Json value) {
    object[key] = std::move(value);
    return object;
  };
  // The valid crate request is the sync request plus empty operations and references.
  const Json apply = with(with(sync, "operations", Json::array()), "references", Json::array());
  // Every field here is valid except share_path, which is relative.
  const Json connect = {{"soulseek_username", "dj"}, {"soulseek_password", nullptr},
                        {"share_enabled", true},     {"share_path", "Shared"},
                        {"host", "127.0.0.1"},       {"port", 5030}};

  struct Case {
    const char* command;
    const char* key;
    Json value;
    std::string reason;
  };
  // Requests come as a keyed object or as a positional array. The array form of
  // download_from_youtube still names destination_folder in its message, while the array form of
  // download_spotify_tracks names no field. Reference track paths are checked for `.` or `..`
  // parts with both separators, not for being absolute.
  const Case cases[] = {
      {"save_config",
       "config",
       {{"music_library_path", "Music"}},
       relative("Music", "music_library_path")},
      {"save_config",
       "config",
       {{"soulseek_share_path", "./Shared"}},
       relative("./Shared", "soulseek_share_path")},
      {"preview_sync", "request", with(sync, "music_library_path", "Music"),
       relative("Music", "music_library_path")},
      {"run_sync", "request", with(sync, "serato_library_path", "_Serato_"),
       relative("_Serato_", "serato_library_path")},
      {"apply_crate_changes", "request",
       with(apply, "operations", Json::array({{{"from", keep}, {"to", "music/x.mp3"}}})),
       relative("music/x.mp3", "to")},
      // A reference is a track path as crate files hold it: below the drive's
      // top on a drive, so not absolute, but it never climbs or holds a NUL.
      {"apply_crate_changes", "request",
       with(apply, "references",
            Json::array({{{"track_path", "Music/../x.mp3"}, {"crate_file_name", "House.crate"}}})),
       climbing("Music/../x.mp3")},
      {"apply_crate_changes", "request",
       with(apply, "references",
            Json::array({{{"track_path", "/m/./x.mp3"}, {"crate_file_name", "House.crate"}}})),
       climbing("/m/./x.mp3")},
      {"apply_crate_changes", "request",
       with(
           apply, "references",
           Json::array({{{"track_path", "Music\\..\\x.mp3"}, {"crate_file_name", "House.crate"}}})),
       climbing("Music\\..\\x.mp3")},
      {"apply_crate_changes", "request",
       with(apply, "references",
            Json::array({{{"track_path", nul}, {"crate_file_name", "House.crate"}}})),
       nul_text + " at key `track_path`"},
      {"scan_duplicates", "folderPath", "music", relative("music", "")},
      {"delete_duplicate_tracks", "paths", Json::array({keep, "music/keep.mp3"}),
       relative("music/keep.mp3", "")},
      {"download_spotify_tracks",
       "request",
       {{"tracks", Json::array()}, {"destination_folder", "Downloads"}},
       relative("Downloads", "destination_folder")},
      {"download_spotify_tracks", "request", Json::array({Json::array(), "Downloads"}),
       relative("Downloads", "")},
      {"download_from_youtube",
       "request",
       {{"url", "https://youtu.be/abc"}, {"destination_folder", "Downloads"}},
       relative("Downloads", "destination_folder")},
      {"download_from_youtube", "request", Json::array({"https://youtu.be/abc", "Downloads"}),
       relative("Downloads", "destination_folder")},
      {"download_from_youtube", "request", Json::array({"https://youtu.be/abc", nul}),
       nul_text + " at key `destination_folder`"},
      {"connect_soulseek", "request", connect, relative("Shared", "share_path")},
      {"connect_soulseek", "request", with(connect, "share_path", nul),
       nul_text + " at key `share_path`"},
      {"connect_soulseek", "request", Json::array({"dj", nullptr, true, nul, "127.0.0.1", 5030}),
       nul_text + " at key `share_path`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.value.dump());
    orvale_test::FakeAppHandle app(dir / "config");
    app.executable_dir_ = bin;
    // The case value is sent under c.key, the argument name the command reads.
    const auto answer = orvale_test::run_command(c.command, {{c.key, c.value}}, app);
    ASSERT_FALSE(answer.ok());
    // Every refusal has the same prefix naming the argument and the command, followed by the
    // case's reason.
    EXPECT_EQ(answer.error().message, "invalid args `" + std::string(c.key) + "` for command `" +
                                          c.command + "`: " + c.reason);
    EXPECT_TRUE(app.events().empty());
    // dir/config is the app's settings folder; it must not exist, which shows save_config wrote
    // nothing.
    EXPECT_FALSE(fs::exists(dir / "config"));
    EXPECT_FALSE(fs::exists(dir / "ran"));
    EXPECT_EQ(orvale_test::read_text(dir / "music/keep.mp3"), "only copy");
    EXPECT_FALSE(fs::exists(dir / "music/Subcrates"));
  }
}

// A relative reference path and a name such as "..a.mp3", whose dots belong to the name rather
// than forming a `..` part, are both accepted and written exactly as sent.
TEST(PathArguments, CrateFormTrackPathsAreStoredUnchanged) {
  orvale_test::TempDir dir;
  orvale_test::write_text(dir / "Music/House/a.mp3", "a");
  fs::create_directories(dir / "Serato");
  const Json references =
      Json::array({{{"track_path", "Music/House/a.mp3"}, {"crate_file_name", "House.crate"}},
                   {{"track_path", "House/..a.mp3"}, {"crate_file_name", "House.crate"}}});
  const Json request = {{"music_library_path", (dir / "Music").string()},
                        {"serato_library_path", (dir / "Serato").string()},
                        {"sort_alphabetically", false},
                        {"operations", Json::array()},
                        {"references", references}};
  orvale_test::FakeAppHandle app(dir / "config");
  const auto answer = orvale_test::run_command("apply_crate_changes", {{"request", request}}, app);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  // The search text pins the order, the exact strings and the six-space indent of the written
  // list.
  EXPECT_NE(orvale_test::read_text(dir / "Serato/Orvale/crate_references.json")
                .find("\"Music/House/a.mp3\",\n      \"House/..a.mp3\""),
            std::string::npos);
}

// A null path and an empty path both count as unset and are not checked for being absolute.
TEST(PathArguments, UnsetPathSettingsStayAccepted) {
  orvale_test::TempDir dir;
  orvale_test::FakeAppHandle app(dir / "config");
  const Json config = {{"music_library_path", nullptr},
                       {"download_destination_path", ""},
                       {"soulseek_share_path", (dir / "Shared").string()}};
  const auto saved = orvale_test::run_command("save_config", {{"config", config}}, app);
  ASSERT_TRUE(saved.ok()) << saved.error().message;
}

}  // namespace
