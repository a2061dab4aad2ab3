/*
 * Tests the sync apply step end to end on a fixture music folder and crate folder (`f.serato`).
 * `commands::run_sync` and `preview_sync` run with a `FakeAppHandle` that records progress events,
 * and the crate files, manifest, crate references, backups and hidden temporaries are then read
 * back from disk. The helpers build requests, pull out progress messages, list `.orvale-tmp`
 * files, give the id of a reaped child, encode preference text as UTF-16BE, and lower the file
 * size limit so that a write stops part-way. `write_crate_safely` and `backup::Session` are also
 * tested directly. Many tests call `run_sync` twice, because the second run sees the state the
 * first one saved.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <regex>

#include "commands/sync_commands.h"
#include "commands/sync_json.h"
#include "fs/drive_flush.h"
#include "serato/crate_file.h"
#include "serato/crate_references.h"
#include "serato/manifest.h"
#include "serato/utf16be.h"
#include "sync/backup.h"
#include "sync/engine.h"
#include "sync_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace engine = orvale_app_lib::sync::engine;
namespace backup = orvale_app_lib::sync::backup;
namespace commands = orvale_app_lib::commands;
namespace manifest = orvale_app_lib::serato::manifest;
namespace crate_references = orvale_app_lib::serato::crate_references;
using orvale_app_lib::serato::crate_file::SeratoCrate;
using orvale_test::FakeAppHandle;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Passes the fixture's music and crate folders as strings; sorting is off unless asked for, and
// only the sidebar test asks for it.
commands::SyncRequest request_of(const SyncFixture& f, bool sort = false) {
  return {f.music.string(), f.serato.string(), sort};
}

// Every recorded event must be "sync-progress"; one with another name fails the test through
// EXPECT_EQ, while its message is still collected.
std::vector<std::string> messages(const FakeAppHandle& app) {
  std::vector<std::string> out;
  for (const auto& [event, payload] : app.events()) {
    EXPECT_EQ(event, "sync-progress");
    out.push_back(payload["message"].get<std::string>());
  }
  return out;
}

// The hidden temporary files in a folder.
std::vector<std::string> temporaries_in(const fs::path& folder) {
  // Matches names that start with a dot and end in ".orvale-tmp", such as
  // ".House.crate.orvale-tmp"; "House.crate.orvale-tmp" does not count. Entries are not filtered
  // by type, so folders with such names count too.
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && name.ends_with(".orvale-tmp")) out.push_back(name);
  }
  return out;
}

// The id of a child process that has ended and been reaped.
pid_t ended_process_id() {
  // The child exits at once and is reaped, so the returned id names no running process unless the
  // system reuses it. Tests use it to stand for a writer that has ended.
  const pid_t child = ::fork();
  // _exit skips atexit handlers and stdio flushing, so the child repeats neither the parent's
  // buffered output nor its teardown.
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// pref_bytes({"b", "a"}) encodes "[begin record]\n[crate]b\n[crate]a\n[end record]\n" as UTF-16BE
// bytes.
std::string pref_bytes(const std::vector<std::string>& entries) {
  std::string text = "[begin record]\n";
  for (const auto& e : entries) text += "[crate]" + e + "\n";
  text += "[end record]\n";
  return orvale_app_lib::serato::io::string_to_utf16be_bytes(text);
}

// Holds the process's file size limit low, so that a copy stops part-way.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored while the limit holds, so a write past the limit fails with EFBIG instead
  // of killing the test process. The destructor restores both the old limit and the old handler.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit low = saved_;
    // Only the soft limit is lowered and the hard limit stays, so the destructor is allowed to
    // raise the soft limit back.
    low.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &low);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

// The first run creates the example's three crates and reports one progress event for each. The
// second run finds nothing to change, emits no events and makes no backup.
TEST(RunSync, ExampleIsSyncedIntoAnEmptySeratoFolderAndThenUnchanged) {
  SyncFixture f;
  f.example();
  FakeAppHandle app;
  const auto summary = commands::run_sync(app, request_of(f));
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  EXPECT_EQ(summary->created, 3u);
  EXPECT_EQ(summary->updated + summary->removed + summary->adopted + summary->unchanged, 0u);
  EXPECT_EQ(summary->backup_dir, std::nullopt);
  EXPECT_FALSE(summary->crate_order_updated);
  EXPECT_EQ(summary->crate_order_warning, std::nullopt);

  ASSERT_EQ(app.events().size(), 3u);
  EXPECT_THAT(messages(app), ElementsAre("Criando playlist \"Empty.crate\"",
                                         "Criando playlist \"House%%Deep.crate\"",
                                         "Criando playlist \"House.crate\""));
  // Progress counts from one: the second of three events has current 2 and total 3.
  const auto second = app.events()[1].second;
  EXPECT_EQ(second["current"], 2);
  EXPECT_EQ(second["total"], 3);
  EXPECT_EQ(second["file_name"], "House%%Deep.crate");

  const std::pair<const char*, std::vector<std::string>> expected[] = {
      {"Empty.crate", {}},
      {"House%%Deep.crate", {(f.music / "House/Deep/y.mp3").string()}},
      {"House.crate", {(f.music / "House/x.mp3").string()}},
  };
  for (const auto& [name, tracks] : expected) {
    const auto crate = SeratoCrate::read_from_file(f.crate_path(name));
    ASSERT_TRUE(crate.ok()) << name;
    EXPECT_EQ(crate->version, "81.0");
    EXPECT_EQ(crate->sort_column, "song");
    EXPECT_EQ(crate->sort_raw, 0x100u);
    EXPECT_THAT(crate->column_names, ElementsAre("song", "artist", "album", "length"));
    EXPECT_EQ(crate->tracks, tracks) << name;
    // Each crate's hidden temporary must be gone once the crate is in place.
    EXPECT_FALSE(fs::exists(f.serato / "Subcrates" / ("." + std::string(name) + ".orvale-tmp")));
  }
  // An empty crate still holds its header and column fields, so its exact size of 243 bytes pins
  // that layout.
  EXPECT_EQ(fs::file_size(f.crate_path("Empty.crate")), 243u);

  const auto m = manifest::load(f.serato);
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->managed_crates.size(), 3u);
  // "%%" in a crate name stands for folder nesting: "House%%Deep.crate" records the source path
  // House, Deep.
  EXPECT_THAT(m->managed_crates.at("House%%Deep.crate").source_path, ElementsAre("House", "Deep"));
  EXPECT_TRUE(fs::exists(crate_references::references_path(f.serato)));

  // A preview taken right after a sync must see every crate as unchanged.
  const auto replan = commands::preview_sync(request_of(f));
  ASSERT_TRUE(replan.ok());
  for (const auto& c : replan->changes) EXPECT_EQ(c.kind, engine::CrateChangeKind::unchanged);

  FakeAppHandle again;
  const auto noop = commands::run_sync(again, request_of(f));
  ASSERT_TRUE(noop.ok());
  EXPECT_EQ(noop->unchanged, 3u);
  EXPECT_EQ(noop->created, 0u);
  EXPECT_THAT(again.events(), IsEmpty());
  EXPECT_EQ(noop->backup_dir, std::nullopt);
  // A run that backs up nothing still gets a session id of eight digits, a hyphen and six digits,
  // such as 20240102-030405.
  EXPECT_TRUE(std::regex_match(noop->backup_session_id, std::regex(R"(\d{8}-\d{6})")));
}

// A crate that is already on disk but not in the manifest is adopted: its old bytes go into this
// run's backup folder before its track list is replaced with the library's.
TEST(RunSync, AdoptedCrateIsBackedUpBeforeItIsReplaced) {
  SyncFixture f;
  const std::string x = f.track("House/x.mp3");
  f.write_crate("House.crate", {"/old/track.mp3"});
  const std::string old_bytes = orvale_test::read_text(f.crate_path("House.crate"));

  FakeAppHandle app;
  const auto summary = commands::run_sync(app, request_of(f));
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  EXPECT_EQ(summary->adopted, 1u);
  EXPECT_THAT(messages(app), ElementsAre("Adotando playlist \"House.crate\""));
  const fs::path root = backup::backup_root(f.serato, summary->backup_session_id);
  ASSERT_EQ(summary->backup_dir, root.string());
  EXPECT_EQ(orvale_test::read_text(root / "Subcrates/House.crate"), old_bytes);
  EXPECT_THAT(SeratoCrate::read_from_file(f.crate_path("House.crate"))->tracks, ElementsAre(x));
}

// Removing the library folder House/Deep turns its crate into a removal. The crate is backed up,
// deleted, and dropped from both the manifest and the crate references, including a reference
// added by hand.
TEST(RunSync, RemovedCrateIsBackedUpDeletedAndForgotten) {
  SyncFixture f;
  f.example();
  FakeAppHandle first;
  ASSERT_TRUE(commands::run_sync(first, request_of(f)).ok());
  auto refs = crate_references::load(f.serato).value();
  refs.add("House%%Deep.crate", "/elsewhere/e.mp3");
  ASSERT_TRUE(crate_references::save(f.serato, refs).ok());
  const std::string old_bytes = orvale_test::read_text(f.crate_path("House%%Deep.crate"));
  fs::remove_all(f.music / "House/Deep");

  FakeAppHandle app;
  const auto summary = commands::run_sync(app, request_of(f));
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  EXPECT_EQ(summary->removed, 1u);
  EXPECT_EQ(summary->unchanged, 2u);
  EXPECT_THAT(messages(app), ElementsAre("Removendo playlist \"House%%Deep.crate\""));
  EXPECT_FALSE(fs::exists(f.crate_path("House%%Deep.crate")));
  ASSERT_TRUE(summary->backup_dir.has_value());
  EXPECT_EQ(orvale_test::read_text(fs::path(*summary->backup_dir) / "Subcrates/House%%Deep.crate"),
            old_bytes);
  EXPECT_FALSE(manifest::load(f.serato)->managed_crates.contains("House%%Deep.crate"));
  EXPECT_FALSE(crate_references::load(f.serato)->references.contains("House%%Deep.crate"));
}

// A manifest key that is not a plain crate file name must never be removed or backed up. Each case
// registers such a key with a source folder, "Gone", that does not exist, which would otherwise
// plan a removal, and places a victim file where that removal would land. The key must stay in the
// manifest unchanged, no backup folder may appear, and the House crate must still sync.
TEST(RunSync, ManagedKeysThatAreNoCrateFileNameAreLeftAlone) {
  struct Case {
    const char* what;
    std::string key;
    // Where a removal of the key would land, below the fixture's folder.
    std::string victim;
  };
  const Case cases[] = {
      {"climbs out", "../../victim.crate", "victim.crate"},
      {"absolute", "", "abs-victim.crate"},
      {"separator", "Inner/victim.crate", "_Serato_/Subcrates/Inner/victim.crate"},
      {"dot", ".", ""},
      {"dot dot", "..", ""},
      {"empty", "", ""},
      {"NUL", std::string("House.crate\0x", 13), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SyncFixture f;
    const std::string x = f.track("House/x.mp3");
    // The absolute key needs this fixture's own folder, which exists only inside the loop, so it
    // is built here.
    const std::string key = std::string(c.what) == "absolute" ? (f.dir / c.victim).string() : c.key;
    if (!c.victim.empty()) orvale_test::write_text(f.dir / c.victim, "victim");
    auto m = manifest::load(f.serato).value();
    m.register_crate(key, {"Gone"});
    ASSERT_TRUE(manifest::save(f.serato, m).ok());

    const auto plan = commands::preview_sync(request_of(f));
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    for (const auto& change : plan->changes) EXPECT_NE(change.file_name, key);

    FakeAppHandle app;
    const auto summary = commands::run_sync(app, request_of(f));
    ASSERT_TRUE(summary.ok()) << summary.error().message;
    EXPECT_EQ(summary->removed, 0u);
    EXPECT_EQ(summary->backup_dir, std::nullopt);
    EXPECT_FALSE(fs::exists(f.serato / "Orvale/backups"));
    if (!c.victim.empty()) {
      EXPECT_EQ(orvale_test::read_text(f.dir / c.victim), "victim");
    }
    EXPECT_THAT(SeratoCrate::read_from_file(f.crate_path("House.crate"))->tracks, ElementsAre(x));
    const auto after = manifest::load(f.serato);
    ASSERT_TRUE(after.ok());
    ASSERT_TRUE(after->managed_crates.contains(key));
    EXPECT_THAT(after->managed_crates.at(key).source_path, ElementsAre("Gone"));
  }
}

TEST(RunSync, CrateNamesUpToTheSystemLimitAreWrittenBackedUpAndRecorded) {
  SyncFixture f;
  // 249 bytes plus ".crate" make a 255-byte name, the usual limit for one name. The crate must
  // still be created, updated, backed up and recorded, and no temporaries may remain.
  const std::string folder(249, 'n');  // the crate file name is 255 bytes
  const std::string name = folder + ".crate";
  const std::string x = f.track(folder + "/x.mp3");
  FakeAppHandle app;
  const auto first = commands::run_sync(app, request_of(f));
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first->created, 1u);
  const std::string old_bytes = orvale_test::read_text(f.crate_path(name));

  const std::string y = f.track(folder + "/y.mp3");
  const auto second = commands::run_sync(app, request_of(f));
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(second->updated, 1u);
  EXPECT_THAT(SeratoCrate::read_from_file(f.crate_path(name))->tracks,
              ::testing::UnorderedElementsAre(x, y));
  ASSERT_TRUE(second->backup_dir.has_value());
  const fs::path backups = fs::path(*second->backup_dir) / "Subcrates";
  EXPECT_EQ(orvale_test::read_text(backups / name), old_bytes);
  EXPECT_TRUE(manifest::load(f.serato)->managed_crates.contains(name));
  // No temporary may remain, either among the crates or in the backup folder.
  for (const fs::path& folder_path : {f.serato / "Subcrates", backups})
    for (const auto& entry : fs::directory_iterator(folder_path))
      EXPECT_FALSE(entry.path().filename().string().ends_with(".orvale-tmp")) << entry.path();
}

// The adoption and the later update each back up into a folder of their own, and the adoption's
// copy of the user's crate keeps its bytes after the second run.
TEST(RunSync, AnEarlierRunsBackupIsNeverOverwritten) {
  SyncFixture f;
  f.track("House/x.mp3");
  f.write_crate("House.crate", {"/mine/user.mp3"});
  const std::string user_bytes = orvale_test::read_text(f.crate_path("House.crate"));
  FakeAppHandle app;
  const auto adopted = commands::run_sync(app, request_of(f));
  ASSERT_TRUE(adopted.ok()) << adopted.error().message;
  f.track("House/y.mp3");
  const auto updated = commands::run_sync(app, request_of(f));
  ASSERT_TRUE(updated.ok()) << updated.error().message;

  ASSERT_TRUE(adopted->backup_dir && updated->backup_dir);
  EXPECT_NE(*adopted->backup_dir, *updated->backup_dir);
  EXPECT_EQ(*updated->backup_dir,
            backup::backup_root(f.serato, updated->backup_session_id).string());
  EXPECT_EQ(orvale_test::read_text(fs::path(*adopted->backup_dir) / "Subcrates/House.crate"),
            user_bytes);
}

// With a file size limit of 2048 bytes, the write of House.crate, swollen by 40 long track names,
// fails after the two smaller crates are written. The failed run saves neither the manifest nor
// the references, so the next run adopts the two written crates and creates House.crate.
TEST(RunSync, FailureMidRunKeepsWrittenCratesAndSavesNoState) {
  SyncFixture f;
  f.example();
  // House.crate is the last and the largest crate: its write passes the file size limit.
  for (int i = 0; i < 40; ++i)
    f.track("House/a rather long name for track " + std::to_string(i) + ".mp3");
  FakeAppHandle app;
  {
    FileSizeLimit limit(2048);
    const auto summary = commands::run_sync(app, request_of(f));
    ASSERT_FALSE(summary.ok());
  }
  // One event for each crate started, including the one whose write failed.
  EXPECT_EQ(app.events().size(), 3u);
  EXPECT_TRUE(fs::is_regular_file(f.crate_path("Empty.crate")));
  EXPECT_TRUE(fs::is_regular_file(f.crate_path("House%%Deep.crate")));
  EXPECT_FALSE(fs::exists(f.crate_path("House.crate")));
  EXPECT_FALSE(fs::exists(manifest::manifest_path(f.serato)));
  EXPECT_FALSE(fs::exists(crate_references::references_path(f.serato)));

  // The cut-short temporary file is gone after the next sync.
  ASSERT_EQ(temporaries_in(f.serato / "Subcrates").size(), 1u);
  FakeAppHandle next;
  const auto again = commands::run_sync(next, request_of(f));
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(again->created, 1u);
  EXPECT_EQ(again->adopted, 2u);
  EXPECT_THAT(temporaries_in(f.serato / "Subcrates"), IsEmpty());
}

// Each case makes one crate impossible to write. The run must skip it and name it with its reason,
// still sync Other.crate, keep that crate's manifest state as it was, leave no temporaries or
// backups, and leave the blocked path absent or still a folder.
TEST(RunSync, CratesThatCannotBeWrittenAreSkippedAndNamedWhileTheRestSyncs) {
  struct Case {
    const char* what;
    std::string file_name;
    // Makes the library or the Serato folder hold the crate that cannot be written.
    std::function<void(const SyncFixture&)> arrange;
    const char* reason;
    // Other.crate, and the outer folder's own crate when one is nested.
    std::size_t created = 1;
  };
  const char* const too_long =
      "O nome do arquivo da playlist é longo demais para o sistema de arquivos.";
  const char* const not_a_file =
      "Já existe em Subcrates algo com esse nome que não é um arquivo de playlist.";
  // 250 bytes plus ".crate" make 256, one past the limit. In the nested case each folder of 150
  // bytes fits, but the joined name of 150 + 2 + 150 + 6 = 308 bytes does not.
  const std::string long_folder(250, 'n');
  const std::string outer(150, 'o'), inner(150, 'i');
  // Registers `key` with a source path of the key minus its six-byte ".crate" ending, so
  // "Folder.crate" gets "Folder".
  const auto manage = [](const SyncFixture& f, const std::string& key) {
    auto m = manifest::load(f.serato).value();
    m.register_crate(key, {key.substr(0, key.size() - 6)});
    ASSERT_TRUE(manifest::save(f.serato, m).ok());
  };
  const Case cases[] = {
      {"folder name too long", long_folder + ".crate",
       [&](const SyncFixture& f) { f.track(long_folder + "/x.mp3"); }, too_long},
      {"nested names too long together", outer + "%%" + inner + ".crate",
       [&](const SyncFixture& f) { f.track(outer + "/" + inner + "/x.mp3"); }, too_long, 2},
      {"new crate where a folder stands", "Folder.crate",
       [](const SyncFixture& f) {
         f.track("Folder/x.mp3");
         fs::create_directories(f.crate_path("Folder.crate"));
       },
       not_a_file},
      {"managed crate that is a folder now", "Folder.crate",
       [&](const SyncFixture& f) {
         f.track("Folder/x.mp3");
         fs::create_directories(f.crate_path("Folder.crate") / "inside");
         manage(f, "Folder.crate");
       },
       not_a_file},
      {"removed crate that is a folder now", "Gone.crate",
       [&](const SyncFixture& f) {
         fs::create_directories(f.crate_path("Gone.crate"));
         manage(f, "Gone.crate");
       },
       not_a_file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SyncFixture f;
    const std::string x = f.track("Other/x.mp3");
    c.arrange(f);
    // Read before the run, so the check after it compares against the state the case arranged.
    const bool was_managed = manifest::load(f.serato)->managed_crates.contains(c.file_name);

    FakeAppHandle app;
    const auto summary = commands::run_sync(app, request_of(f));
    ASSERT_TRUE(summary.ok()) << summary.error().message;
    ASSERT_EQ(summary->skipped_crates.size(), 1u);
    EXPECT_EQ(summary->skipped_crates[0].file_name, c.file_name);
    EXPECT_EQ(summary->skipped_crates[0].reason, c.reason);
    EXPECT_EQ(summary->created, c.created);
    EXPECT_EQ(summary->updated + summary->removed + summary->adopted, 0u);
    EXPECT_THAT(SeratoCrate::read_from_file(f.crate_path("Other.crate"))->tracks, ElementsAre(x));
    const auto after = manifest::load(f.serato);
    ASSERT_TRUE(after.ok());
    EXPECT_TRUE(after->managed_crates.contains("Other.crate"));
    EXPECT_EQ(after->managed_crates.contains(c.file_name), was_managed);
    EXPECT_THAT(temporaries_in(f.serato / "Subcrates"), IsEmpty());
    EXPECT_FALSE(fs::exists(f.serato / "Orvale/backups"));
    const fs::path target = f.crate_path(c.file_name);
    std::error_code ec;
    // Either nothing was made at the target, or what the case put there is still a folder.
    EXPECT_TRUE(!fs::exists(target, ec) || fs::is_directory(target, ec)) << "left as it was";

    // The JSON summary must list the skipped crate as one object, with file_name first and then
    // reason.
    const auto json = commands::sync_summary_to_json(*summary);
    EXPECT_EQ(
        json["skipped_crates"].dump(),
        nlohmann::ordered_json::array({{{"file_name", c.file_name}, {"reason", c.reason}}}).dump());
  }
}

TEST(WriteCrateSafely, ReadBackMismatchLeavesTheTargetUntouched) {
  SyncFixture f;
  f.write_crate("House.crate", {"/a.mp3"});
  const std::string before = orvale_test::read_text(f.crate_path("House.crate"));
  // The track "C:\Music\a.mp3" makes the read-back check fail; the existing crate must keep its
  // bytes and the temporary must be gone.
  const auto written =
      engine::write_crate_safely(f.crate_path("House.crate"), {"C:\\Music\\a.mp3"});
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, "Validation failed writing '" +
                                         f.crate_path("House.crate").string() +
                                         "': generated file did not read back correctly");
  EXPECT_EQ(orvale_test::read_text(f.crate_path("House.crate")), before);
  EXPECT_FALSE(fs::exists(f.serato / "Subcrates/.House.crate.orvale-tmp"));

  // "/" has no parent folder, so the write fails with that message.
  EXPECT_FALSE(engine::write_crate_safely("/", {}).ok());
  EXPECT_EQ(engine::write_crate_safely("/", {}).error().message,
            "Crate path has no parent directory");
}

TEST(WriteCrateSafely, WritesATargetWhoseNameIsNotUtf8) {
  SyncFixture f;
  // The byte 0xFF makes the name invalid UTF-8; the crate must still be written, read back, and
  // leave no temporary.
  const fs::path target = f.serato / "Subcrates" / "bad\xff.crate";
  ASSERT_TRUE(engine::write_crate_safely(target, {"/a.mp3"}).ok());
  EXPECT_THAT(SeratoCrate::read_from_file(target)->tracks, ElementsAre("/a.mp3"));
  EXPECT_THAT(temporaries_in(target.parent_path()), IsEmpty());
}

// Leftovers are removed when they match a crate's or a state file's temporary name, either
// untagged or tagged with the id of an ended process or of this process. Files tagged with a
// running process, other names, names with a further suffix, files under backups, and a folder
// with a temporary's name all stay.
TEST(RunSync, OnlyThisProgramsLeftoverTemporariesAreRemovedAtTheNextSync) {
  SyncFixture f;
  f.track("House/x.mp3");
  const fs::path subcrates = f.serato / "Subcrates";
  const std::string ended = std::to_string(ended_process_id());
  // The parent process lives for the whole test, so its id stands for another copy that is still
  // writing.
  const std::string running = std::to_string(::getppid());
  const std::string gone[] = {
      "Subcrates/.House.crate.orvale-tmp",
      "Subcrates/.Old%%Set.crate.orvale-tmp",
      "Subcrates/.crate.orvale-tmp",
      "Subcrates/.crate-0123456789abcdef.orvale-tmp",
      "Subcrates/.House.crate." + ended + "-7.orvale-tmp",
      "Subcrates/.crate." + ended + "-0.orvale-tmp",
      "Subcrates/.House.crate." + std::to_string(::getpid()) + "-12.orvale-tmp",
      "Orvale/.managed_crates.json." + ended + "-1.orvale-tmp",
      "Orvale/.crate_references.json.orvale-tmp",
      ".neworder.pref." + ended + "-2.orvale-tmp",
  };
  const std::string kept[] = {
      "Subcrates/.House.crate." + running + "-3.orvale-tmp",  // another copy still writing
      "Subcrates/House.crate.orvale-tmp",
      "Subcrates/.notes.orvale-tmp",
      "Subcrates/.House.crate.orvale-tmp.bak",
      "Subcrates/.House.crate.x-1.orvale-tmp",
      "Orvale/.notes.json.orvale-tmp",
      ".other.pref.orvale-tmp",
      "Orvale/backups/20240102-030405/Subcrates/.A.crate.orvale-tmp",
  };
  for (const auto& name : gone) orvale_test::write_text(f.serato / name, "left");
  for (const auto& name : kept) orvale_test::write_text(f.serato / name, "mine");
  // A folder with a temporary's name must survive; the test checks that it is still there.
  fs::create_directories(subcrates / ".Folder.crate.orvale-tmp");

  FakeAppHandle app;
  const auto summary = commands::run_sync(app, request_of(f));
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  for (const auto& name : gone) EXPECT_FALSE(fs::exists(f.serato / name)) << name;
  for (const auto& name : kept) EXPECT_EQ(orvale_test::read_text(f.serato / name), "mine") << name;
  EXPECT_TRUE(fs::is_directory(subcrates / ".Folder.crate.orvale-tmp"));
}

// Sidebar ordering reports through the summary and never fails the run. A missing preference file
// gives a warning, sorting off leaves the file as it was, sorting on rewrites it as a, b, and an
// unreadable file is left alone with a warning.
TEST(RunSync, SidebarStepReportsThroughTheSummary) {
  SyncFixture f;
  f.track("b/x.mp3");
  f.track("a/y.mp3");
  FakeAppHandle app;

  const auto missing = commands::run_sync(app, request_of(f, true));
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->crate_order_updated);
  EXPECT_EQ(missing->crate_order_warning,
            "neworder.pref não encontrado; a ordem das playlists na barra lateral do Serato não "
            "pôde ser ajustada.");

  const fs::path pref = f.serato / "neworder.pref";
  orvale_test::write_text(pref, pref_bytes({"b", "a"}));
  const auto unsorted_off = commands::run_sync(app, request_of(f, false));
  ASSERT_TRUE(unsorted_off.ok());
  EXPECT_FALSE(unsorted_off->crate_order_updated);
  EXPECT_EQ(unsorted_off->crate_order_warning, std::nullopt);
  EXPECT_EQ(orvale_test::read_text(pref), pref_bytes({"b", "a"}));

  const auto sorted = commands::run_sync(app, request_of(f, true));
  ASSERT_TRUE(sorted.ok());
  EXPECT_TRUE(sorted->crate_order_updated);
  EXPECT_EQ(sorted->crate_order_warning, std::nullopt);
  EXPECT_EQ(orvale_test::read_text(pref), pref_bytes({"a", "b"}));

  orvale_test::write_text(pref, "broken");
  const auto refused = commands::run_sync(app, request_of(f, true));
  ASSERT_TRUE(refused.ok());
  EXPECT_FALSE(refused->crate_order_updated);
  EXPECT_TRUE(refused->crate_order_warning.has_value());
  EXPECT_EQ(orvale_test::read_text(pref), "broken");
}

// A session claims its folder only on its first copy of an existing file. With the plain name and
// "-2" taken it moves to "-3", later copies go into the same folder, and the earlier runs' copies
// stay as they were.
TEST(Backup, SessionClaimsAFolderNoEarlierRunHasUsed) {
  SyncFixture f;
  orvale_test::write_text(f.serato / "Subcrates/A.crate", "new");
  for (const char* taken : {"20240102-030405", "20240102-030405-2"})
    orvale_test::write_text(backup::backup_root(f.serato, taken) / "Subcrates/A.crate", taken);

  const auto serato = orvale_app_lib::fs::OpenFolder::open(f.serato).value();
  backup::Session session(serato, "20240102-030405");
  EXPECT_EQ(session.name(), "20240102-030405");
  ASSERT_TRUE(session.copy("Subcrates/none.crate").ok());
  EXPECT_EQ(session.name(), "20240102-030405") << "nothing copied, nothing claimed";
  ASSERT_TRUE(session.copy("Subcrates/A.crate").ok());
  EXPECT_EQ(session.name(), "20240102-030405-3");
  orvale_test::write_text(f.serato / "Subcrates/B.crate", "b");
  ASSERT_TRUE(session.copy("Subcrates/B.crate").ok());
  EXPECT_EQ(session.name(), "20240102-030405-3");

  const fs::path claimed = backup::backup_root(f.serato, "20240102-030405-3");
  EXPECT_EQ(orvale_test::read_text(claimed / "Subcrates/A.crate"), "new");
  EXPECT_EQ(orvale_test::read_text(claimed / "Subcrates/B.crate"), "b");
  for (const char* taken : {"20240102-030405", "20240102-030405-2"})
    EXPECT_EQ(orvale_test::read_text(backup::backup_root(f.serato, taken) / "Subcrates/A.crate"),
              taken);
}

// Under a 64 KiB limit the copy of the 256 KiB crate fails. The earlier copy must still read
// "one", and nothing else, partial or temporary, may appear beside it.
TEST(Backup, CopyCutShortLeavesTheEarlierCopyWhole) {
  SyncFixture f;
  const fs::path copy = f.serato / "Orvale/backups/20240102-030405/Subcrates/A.crate";
  orvale_test::write_text(f.serato / "Subcrates/A.crate", "one");
  const auto serato = orvale_app_lib::fs::OpenFolder::open(f.serato).value();
  backup::Session session(serato, "20240102-030405");
  ASSERT_TRUE(session.copy("Subcrates/A.crate").ok());
  orvale_test::write_text(f.serato / "Subcrates/A.crate", std::string(256 * 1024, 'x'));
  {
    FileSizeLimit limit(64 * 1024);
    EXPECT_FALSE(session.copy("Subcrates/A.crate").ok());
  }
  const std::string kept = orvale_test::read_text(copy);
  // Compared as a whole with only the size printed, so a large wrong file does not flood the
  // failure message.
  EXPECT_TRUE(kept == "one") << kept.size() << " bytes";
  for (const auto& entry : fs::directory_iterator(copy.parent_path()))
    EXPECT_EQ(entry.path().filename(), "A.crate");
}

// Within one session a second copy of the same file replaces the first, and a missing source
// copies nothing and is not an error.
TEST(Backup, CopiesIntoTheRunFolderAndSkipsMissingSources) {
  SyncFixture f;
  orvale_test::write_text(f.serato / "Subcrates/A.crate", "one");
  const auto serato = orvale_app_lib::fs::OpenFolder::open(f.serato).value();
  backup::Session session(serato, "20240102-030405");
  ASSERT_TRUE(session.copy("Subcrates/A.crate").ok());
  orvale_test::write_text(f.serato / "Subcrates/A.crate", "two");
  ASSERT_TRUE(session.copy("Subcrates/A.crate").ok());
  EXPECT_EQ(orvale_test::read_text(f.serato / "Orvale/backups/20240102-030405/Subcrates/A.crate"),
            "two");
  EXPECT_TRUE(session.copy("Subcrates/none.crate").ok());
  EXPECT_FALSE(fs::exists(f.serato / "Orvale/backups/20240102-030405/Subcrates/none.crate"));
}

// The drive may be pulled as soon as the run answers: the copy of the old
// crate is on it by then, with every folder that leads to it.
TEST(Backup, CopyAndItsFoldersAreFlushedBeforeTheRunAnswers) {
  SyncFixture f;
  f.track("House/x.mp3");
  f.write_crate("House.crate", {"/old/track.mp3"});
  std::vector<fs::path> flushed;
  // Every flushed path is recorded. The observer is cleared right after the run, so no later flush
  // calls a lambda whose captured vector has gone.
  orvale_app_lib::fs::observe_flushes(
      [&](orvale_app_lib::fs::FlushStep, const fs::path& path) { flushed.push_back(path); });
  FakeAppHandle app;
  const auto summary = commands::run_sync(app, request_of(f));
  orvale_app_lib::fs::observe_flushes(nullptr);
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  const fs::path root = backup::backup_root(f.serato, summary->backup_session_id);
  // The copy, its Subcrates folder, the session folder and the backups folder above it must all be
  // among the flushed paths.
  for (const fs::path& path :
       {root / "Subcrates/House.crate", root / "Subcrates", root, root.parent_path()})
    EXPECT_THAT(flushed, ::testing::Contains(path));
}

}  // namespace
