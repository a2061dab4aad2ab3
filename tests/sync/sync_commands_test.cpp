#include "commands/sync_commands.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "commands/command.h"
#include "commands/sync_json.h"
#include "serato/crate_file.h"
#include "serato/crate_references.h"
#include "support/command_lookup.h"
#include "sync_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
namespace crate_references = orvale_app_lib::serato::crate_references;
using orvale_app_lib::serato::crate_file::SeratoCrate;
using orvale_test::FakeAppHandle;
using ::testing::ElementsAre;

using orvale_test::command;
using orvale_test::run_command;

commands::Json request_json(const SyncFixture& f) {
  return {{"music_library_path", f.music.string()},
          {"serato_library_path", f.serato.string()},
          {"sort_alphabetically", false}};
}

std::vector<std::string> keys(const commands::Json& object) {
  std::vector<std::string> out;
  for (const auto& [k, v] : object.items()) out.push_back(k);
  return out;
}

TEST(SyncCommands, RunOneAtATimeOffTheMainThreadAndRefuseBadArguments) {
  for (const char* name : {"preview_sync", "run_sync", "apply_crate_changes"})
    EXPECT_EQ(command(name).runs, commands::Runs::serial) << name;

  SyncFixture f;
  FakeAppHandle app;
  const auto missing = command("run_sync").run(commands::Json::object(), app);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message,
            "invalid args `request` for command `run_sync`: command run_sync missing required key "
            "request");

  auto no_flag = request_json(f);
  no_flag.erase("sort_alphabetically");
  const auto refused = run_command("preview_sync", {{"request", no_flag}}, app);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(
      refused.error().message,
      "invalid args `request` for command `preview_sync`: missing field `sort_alphabetically`");

  auto bad_ops = request_json(f);
  bad_ops["operations"] = "none";
  bad_ops["references"] = commands::Json::array();
  const auto bad = command("apply_crate_changes").run({{"request", bad_ops}}, app);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message,
            "invalid args `request` for command `apply_crate_changes`: invalid type: string "
            "\"none\", expected a sequence at key `operations`");
  EXPECT_TRUE(app.events().empty());
}

TEST(SyncCommands, PathsHoldingNulAreRefusedBeforeAnythingRuns) {
  SyncFixture f;
  f.example();
  FakeAppHandle first;
  ASSERT_TRUE(commands::run_sync(first, {f.music.string(), f.serato.string(), false}).ok());
  const std::string house = orvale_test::read_text(f.serato / "Subcrates/House.crate");
  const std::string x = (f.music / "House/x.mp3").string();
  // Cut at the NUL, each names a real place: the parent of the music folder, a track.
  const std::string cut_music = f.dir.path().string() + std::string("\0/Music", 7);
  const std::string cut_track = x + std::string("\0 (copy).mp3", 12);

  auto base = [&] {
    auto request = request_json(f);
    request["operations"] = commands::Json::array();
    request["references"] = commands::Json::array();
    return request;
  };
  auto with = [&](const char* key, const std::string& value) {
    auto request = base();
    request[key] = value;
    return request;
  };
  auto with_operation = [&](const std::string& from, const std::string& to) {
    auto request = base();
    request["operations"] = {{{"from", from}, {"to", to}}};
    return request;
  };
  auto with_reference = [&](const std::string& track) {
    auto request = base();
    request["references"] = {{{"track_path", track}, {"crate_file_name", "House.crate"}}};
    return request;
  };
  struct Case {
    const char* command;
    commands::Json request;
    std::string value;
    const char* key;
  };
  const Case cases[] = {
      {"run_sync", with("music_library_path", cut_music), cut_music, "music_library_path"},
      {"preview_sync", with("music_library_path", cut_music), cut_music, "music_library_path"},
      {"run_sync", with("serato_library_path", f.serato.string() + std::string("\0x", 2)),
       f.serato.string() + std::string("\0x", 2), "serato_library_path"},
      {"apply_crate_changes", with("music_library_path", cut_music), cut_music,
       "music_library_path"},
      {"apply_crate_changes", with_operation(cut_track, (f.music / "moved.mp3").string()),
       cut_track, "from"},
      {"apply_crate_changes", with_operation(x, cut_track), cut_track, "to"},
      {"apply_crate_changes", with_reference(cut_track), cut_track, "track_path"},
  };
  for (const auto& c : cases) {
    FakeAppHandle app;
    const auto answer = run_command(c.command, {{"request", c.request}}, app);
    ASSERT_FALSE(answer.ok()) << c.command << " " << c.key;
    EXPECT_EQ(answer.error().message,
              std::string("invalid args `request` for command `") + c.command +
                  "`: invalid value: string " + commands::Json(c.value).dump() +
                  ", expected a path without NUL characters at key `" + c.key + "`");
    EXPECT_TRUE(app.events().empty());
  }
  EXPECT_EQ(orvale_test::read_text(f.serato / "Subcrates/House.crate"), house);
  EXPECT_TRUE(fs::exists(f.serato / "Subcrates/House%%Deep.crate"));
  EXPECT_TRUE(fs::exists(x));
  EXPECT_FALSE(fs::exists(f.serato / "Orvale/backups"));
  EXPECT_FALSE(crate_references::load(f.serato)->references.contains("House.crate"));
}

TEST(SyncCommands, AnswersCarryTheRecordKeysInOrder) {
  SyncFixture f;
  f.example();
  FakeAppHandle app;
  const auto plan = run_command("preview_sync", {{"request", request_json(f)}}, app);
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  EXPECT_THAT(keys(*plan),
              ElementsAre("changes", "total_tracks_scanned", "total_directories_scanned",
                          "root_level_track_count", "unreadable_folders"));
  EXPECT_THAT(keys((*plan)["changes"][0]),
              ElementsAre("kind", "file_name", "source_path", "tracks_before", "tracks_after",
                          "added_tracks", "removed_tracks", "order_changed", "extra_tracks"));
  EXPECT_EQ((*plan)["changes"][1]["kind"], "new");
  EXPECT_EQ((*plan)["changes"][1]["file_name"], "House%%Deep.crate");
  EXPECT_TRUE(app.events().empty());
  EXPECT_FALSE(fs::exists(f.serato / "Subcrates"));

  const auto summary = command("run_sync").run({{"request", request_json(f)}}, app);
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  EXPECT_THAT(keys(*summary),
              ElementsAre("created", "updated", "removed", "adopted", "unchanged",
                          "backup_session_id", "backup_dir", "crate_order_updated",
                          "crate_order_warning", "skipped_crates", "unreadable_folders"));
  EXPECT_EQ((*summary)["skipped_crates"], commands::Json::array());
  EXPECT_EQ((*summary)["unreadable_folders"], commands::Json::array());
  EXPECT_EQ((*summary)["created"], 3);
  EXPECT_TRUE((*summary)["backup_dir"].is_null());
  EXPECT_EQ(app.events().size(), 3u);
}

TEST(SyncCommands, ProgressPayloadIsWrittenInKeyOrder) {
  EXPECT_EQ(commands::sync_progress_payload_to_json(
                {2, 3, "Criando playlist \"House%%Deep.crate\"", "House%%Deep.crate"})
                .dump(),
            "{\"current\":2,\"total\":3,\"message\":\"Criando playlist "
            "\\\"House%%Deep.crate\\\"\",\"file_name\":\"House%%Deep.crate\"}");
}

TEST(SyncCommands, ApplyCrateChangesMovesThenAddsReferencesThenSyncs) {
  SyncFixture f;
  f.example();
  FakeAppHandle first;
  ASSERT_TRUE(commands::run_sync(first, {f.music.string(), f.serato.string(), false}).ok());

  const std::string a = (f.music / "a.mp3").string();
  auto request = request_json(f);
  request["sort_alphabetically"] = true;
  request["operations"] = {{{"from", (f.music / "House/x.mp3").string()},
                            {"to", (f.music / "House/Deep/x.mp3").string()}}};
  request["references"] = {{{"track_path", a}, {"crate_file_name", "House.crate"}},
                           {{"track_path", a}, {"crate_file_name", "House.crate"}}};
  FakeAppHandle app;
  const auto summary = command("apply_crate_changes").run({{"request", request}}, app);
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  EXPECT_EQ((*summary)["updated"], 2);
  EXPECT_EQ((*summary)["unchanged"], 1);

  EXPECT_THAT(SeratoCrate::read_from_file(f.serato / "Subcrates/House.crate")->tracks,
              ElementsAre(a));
  EXPECT_THAT(SeratoCrate::read_from_file(f.serato / "Subcrates/House%%Deep.crate")->tracks,
              ElementsAre((f.music / "House/Deep/x.mp3").string(),
                          (f.music / "House/Deep/y.mp3").string()));
  EXPECT_THAT(crate_references::load(f.serato)->references.at("House.crate"), ElementsAre(a));

  ASSERT_EQ(app.events().size(), 2u);
  EXPECT_EQ(app.events()[0].first, "sync-progress");
  EXPECT_EQ(app.events()[0].second["message"], "Atualizando playlist \"House%%Deep.crate\"");
  EXPECT_EQ(app.events()[1].second["current"], 2);
  EXPECT_EQ(app.events()[1].second["total"], 2);
}

// A track another crate holds as a reference, renamed where it is: its own
// crate and the other one both list it under the new name.
TEST(SyncCommands, ApplyCrateChangesReadsTheTypedNameAndReferencesFollowARename) {
  SyncFixture f;
  f.example();
  const std::string e = f.track("Other/e.mp3");
  FakeAppHandle first;
  auto request = request_json(f);
  request["operations"] = commands::Json::array();
  request["references"] = {{{"track_path", e}, {"crate_file_name", "House.crate"}}};
  ASSERT_TRUE(command("apply_crate_changes").run({{"request", request}}, first).ok());

  const std::string e2 = (f.music / "Other/e2.mp3").string();
  const auto operation = [&](const commands::Json& name) {
    auto with = request;
    with["references"] = commands::Json::array();
    with["operations"] = {{{"from", e}, {"to", e2}, {"name", name}}};
    return with;
  };
  FakeAppHandle app;
  const auto slash =
      command("apply_crate_changes").run({{"request", operation("Voz/e2.mp3")}}, app);
  ASSERT_FALSE(slash.ok());
  EXPECT_EQ(slash.error().message, "Nome inválido em '" + e2 + "': o nome não pode conter \"/\".");
  const auto typed = command("apply_crate_changes").run({{"request", operation(2)}}, app);
  ASSERT_FALSE(typed.ok());
  EXPECT_EQ(typed.error().message,
            "invalid args `request` for command `apply_crate_changes`: invalid type: integer `2`, "
            "expected a string at key `name`");
  EXPECT_TRUE(fs::exists(e));

  const auto renamed = command("apply_crate_changes").run({{"request", operation("e2.mp3")}}, app);
  ASSERT_TRUE(renamed.ok()) << renamed.error().message;
  EXPECT_FALSE(fs::exists(e));
  EXPECT_THAT(SeratoCrate::read_from_file(f.serato / "Subcrates/Other.crate")->tracks,
              ElementsAre(e2));
  EXPECT_THAT(SeratoCrate::read_from_file(f.serato / "Subcrates/House.crate")->tracks,
              ElementsAre((f.music / "House/x.mp3").string(), e2));
  EXPECT_THAT(crate_references::load(f.serato)->references.at("House.crate"), ElementsAre(e2));
}

TEST(SyncCommands, RenameOntoANameAnotherMoveFreesApplies) {
  SyncFixture f;
  const std::string t = f.track("Techno/t.mp3");
  f.track("House/Techno/ht.mp3");
  const std::string a = f.track("a.mp3");
  FakeAppHandle first;
  ASSERT_TRUE(commands::run_sync(first, {f.music.string(), f.serato.string(), false}).ok());
  auto refs = crate_references::load(f.serato).value();
  refs.add("Techno.crate", a);
  refs.add("House%%Techno.crate", t);
  ASSERT_TRUE(crate_references::save(f.serato, refs).ok());

  // Deepest first, as the page sends them.
  auto request = request_json(f);
  request["operations"] = {
      {{"from", (f.music / "House/Techno").string()}, {"to", (f.music / "Techno").string()}},
      {{"from", (f.music / "Techno").string()}, {"to", (f.music / "Techno Old").string()}}};
  request["references"] = commands::Json::array();
  FakeAppHandle app;
  const auto summary = command("apply_crate_changes").run({{"request", request}}, app);
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  const std::string old_t = (f.music / "Techno Old/t.mp3").string();
  EXPECT_THAT(SeratoCrate::read_from_file(f.serato / "Subcrates/Techno Old.crate")->tracks,
              ElementsAre(old_t, a));
  EXPECT_THAT(SeratoCrate::read_from_file(f.serato / "Subcrates/Techno.crate")->tracks,
              ElementsAre((f.music / "Techno/ht.mp3").string(), old_t));
  EXPECT_FALSE(fs::exists(f.serato / "Subcrates/House%%Techno.crate"));
}

// Runs `body` in a child process with a private mount namespace, with a
// small tmpfs mounted at `at`; answers the child's complaint, empty when it
// had none, or nothing when no namespace can be made here.
std::optional<std::string> on_small_disk(const fs::path& at,
                                         const std::function<std::string()>& body) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    std::string complaint;
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=512k") != 0) {
      ::_exit(77);
    }
    complaint = body();
    (void)!::write(report[1], complaint.data(), complaint.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string complaint;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(report[0], buffer, sizeof buffer)) > 0) complaint.append(buffer, n);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + complaint;
  return complaint;
}

// Fills the file system holding the folder to its last byte.
void fill(const fs::path& folder) {
  const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, "x", 1) > 0) {
  }
  ::close(fd);
}

TEST(SyncCommands, DiskFilledPartWaySaysHowManyChangesWereMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  SyncFixture f;
  const fs::path disk = f.dir / "disk";
  fs::create_directories(disk);
  const auto complaint = on_small_disk(disk, [&]() -> std::string {
    const fs::path music = disk / "Music";
    const fs::path serato = disk / "_Serato_";
    for (const char* track : {"A/a.mp3", "B/b.mp3", "C/c.mp3"})
      orvale_test::write_text(music / track, "");
    fs::create_directories(serato);
    FakeAppHandle app;
    auto request = commands::Json{{"music_library_path", music.string()},
                                  {"serato_library_path", serato.string()},
                                  {"sort_alphabetically", false},
                                  {"references", commands::Json::array()}};
    request["operations"] = commands::Json::array();
    if (!command("apply_crate_changes").run({{"request", request}}, app).ok())
      return "the first sync failed";
    auto refs = crate_references::load(serato).value();
    refs.add("C.crate", (music / "B/b.mp3").string());
    if (!crate_references::save(serato, refs).ok()) return "no references";
    fill(disk);

    std::string out;
    const auto expect = [&](bool ok, const std::string& what) {
      if (!ok) out += what + "\n";
    };
    // A's move needs nothing saved; B's references take room that is not there.
    request["operations"] = {{{"from", (music / "A").string()}, {"to", (music / "A2").string()}},
                             {{"from", (music / "B").string()}, {"to", (music / "B2").string()}}};
    const auto stopped = command("apply_crate_changes").run({{"request", request}}, app);
    expect(!stopped.ok(), "the batch went through a full disk");
    if (!stopped.ok()) {
      expect(
          stopped.error().message ==
              "Falha ao salvar as referências das playlists: Não há espaço livre no disco. 1 de 2 "
              "mudanças já tinham sido aplicadas antes deste erro.",
          "told: " + stopped.error().message);
    }
    expect(fs::exists(music / "A2") && fs::exists(music / "B"), "not one of two moves made");
    const auto kept = crate_references::load(serato);
    expect(kept.ok() && kept->references.at("C.crate").front() == (music / "B/b.mp3").string(),
           "the references do not match the disk");

    // All moves made, the sync after them stopped by the full disk.
    request["operations"] = {{{"from", (music / "A2").string()}, {"to", (music / "A3").string()}}};
    const auto unsynced = command("apply_crate_changes").run({{"request", request}}, app);
    expect(!unsynced.ok(), "the sync went through a full disk");
    if (!unsynced.ok()) {
      const std::string& told = unsynced.error().message;
      expect(told.find("Não há espaço livre no disco") != std::string::npos &&
                 told.ends_with(". 1 de 1 mudanças já tinham sido aplicadas antes deste erro."),
             "told: " + told);
    }
    expect(fs::exists(music / "A3"), "the move before the sync was not made");
    return out;
  });
  if (!complaint) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(*complaint, "");
}

TEST(SyncCommands, SeratoFolderInsideTheMusicFolderIsNoCrate) {
  // Serato keeps its folder inside the music folder; it holds the crates, the
  // program's own state and backups, and sometimes recordings.
  orvale_test::TempDir dir;
  const fs::path music = dir / "Music";
  const fs::path serato = music / "_Serato_";
  orvale_test::write_text(music / "House/x.mp3", "");
  orvale_test::write_text(serato / "Recording/take.wav", "");
  fs::create_directory_symlink(serato, dir / "serato-link");

  for (const fs::path& given : {serato, dir / "serato-link"}) {
    fs::remove_all(serato / "Subcrates");
    fs::remove_all(serato / "Orvale");
    const commands::SyncRequest request{music.string(), given.string(), true};
    FakeAppHandle app;
    const auto first = commands::run_sync(app, request);
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(first->created, 1u) << given;
    std::vector<std::string> crates;
    for (const auto& entry : fs::directory_iterator(serato / "Subcrates"))
      crates.push_back(entry.path().filename().string());
    EXPECT_THAT(crates, ElementsAre("House.crate")) << given;

    const auto second = commands::preview_sync(request);
    ASSERT_TRUE(second.ok()) << second.error().message;
    ASSERT_EQ(second->changes.size(), 1u) << given;
    EXPECT_EQ(second->changes[0].kind, orvale_app_lib::sync::engine::CrateChangeKind::unchanged);
    EXPECT_EQ(second->total_directories_scanned, 1u);
  }
}

TEST(SyncCommands, FailedReorganisationStopsBeforeTheSync) {
  SyncFixture f;
  f.example();
  auto request = request_json(f);
  request["operations"] = {{{"from", "/etc/hosts"}, {"to", (f.music / "hosts").string()}}};
  request["references"] = {{{"track_path", "/x.mp3"}, {"crate_file_name", "House.crate"}}};
  FakeAppHandle app;
  const auto summary = command("apply_crate_changes").run({{"request", request}}, app);
  ASSERT_FALSE(summary.ok());
  EXPECT_EQ(summary.error().message,
            "Caminho inválido: '/etc/hosts' está fora da pasta de músicas configurada.");
  EXPECT_FALSE(fs::exists(f.serato / "Subcrates"));
  EXPECT_FALSE(fs::exists(crate_references::references_path(f.serato)));
  EXPECT_TRUE(app.events().empty());
}

}  // namespace
