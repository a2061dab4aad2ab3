// The sync's two state files on a drive that fails to show them, or that
// answers their writes as done without doing them: the user's record is never
// taken for an empty one, nor replaced by what the drive did not keep.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>

#include "commands/command.h"
#include "serato/crate_references.h"
#include "serato/manifest.h"
#include "support/command_lookup.h"
#include "support/crate_tracks.h"
#include "support/fault_drive.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace crate_references = orvale_app_lib::serato::crate_references;
namespace manifest = orvale_app_lib::serato::manifest;
using orvale_test::crate_tracks;
using orvale_test::FaultDrive;
using orvale_test::read_text;
using orvale_test::run_command;
using ::testing::HasSubstr;
using At = FaultDrive::At;
using Json = orvale_app_lib::commands::Json;

// A library on the fault drive, synced once, with a track the user added to
// a crate in the editor and a folder removed since: the next sync drops its
// crate only while the manifest still lists it.
struct EditedLibrary {
  FaultDrive drive;
  fs::path music = drive.root() / "Music";
  fs::path serato = drive.root() / "_Serato_";
  std::string references_bytes, manifest_bytes, house_bytes;

  EditedLibrary() {
    for (const char* track : {"House/x.mp3", "Other/o.mp3", "Techno/t.mp3"})
      orvale_test::write_text(drive.backing() / "Music" / track, "");
    fs::create_directories(drive.backing() / "_Serato_");
    orvale_test::FakeAppHandle app;
    EXPECT_TRUE(run_command("run_sync", sync(), app).ok());
    Json added = edit();
    added["request"]["references"] = {
        {{"track_path", (music / "Other/o.mp3").string()}, {"crate_file_name", "House.crate"}}};
    const auto edited = run_command("apply_crate_changes", added, app);
    EXPECT_TRUE(edited.ok()) << edited.error().message;
    fs::remove_all(drive.backing() / "Music/Techno");
    references_bytes = read_text(crate_references::references_path(serato));
    manifest_bytes = read_text(manifest::manifest_path(serato));
    house_bytes = read_text(serato / "Subcrates/House.crate");
  }

  Json sync() const {
    return {{"request",
             {{"music_library_path", music.string()},
              {"serato_library_path", serato.string()},
              {"sort_alphabetically", false}}}};
  }
  Json edit() const {
    Json request = sync();
    request["request"]["operations"] = Json::array();
    request["request"]["references"] = Json::array();
    return request;
  }

  // What a whole run leaves: the added track in its crate and in the
  // references, the removed folder's crate gone from the drive and the manifest.
  void expect_synced() const {
    EXPECT_EQ(crate_tracks(serato, "House.crate").size(), 2u);
    EXPECT_TRUE(crate_references::load(serato)->references.contains("House.crate"));
    EXPECT_FALSE(fs::exists(serato / "Subcrates/Techno.crate"));
    EXPECT_FALSE(manifest::load(serato)->managed_crates.contains("Techno.crate"));
  }
  // What a refused run leaves: both state files and the crate as they were.
  void expect_untouched() const {
    EXPECT_EQ(read_text(crate_references::references_path(serato)), references_bytes);
    EXPECT_EQ(read_text(manifest::manifest_path(serato)), manifest_bytes);
    EXPECT_EQ(read_text(serato / "Subcrates/House.crate"), house_bytes);
  }
};

TEST(StateFileFaults, AStateFileThatCannotBeLookedAtIsNoEmptyRecord) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  struct Case {
    const char* file;
    int err;
    const char* cause;
    int times;  // 0: every look
  };
  const char* const kDeviceError = "Erro de leitura ou gravação no disco (ele foi desconectado?)";
  const char* const kFull = "Não há espaço livre no disco";
  const Case cases[] = {
      {"crate_references.json", EIO, kDeviceError, 0},
      {"crate_references.json", ENOSPC, kFull, 1},
      {"crate_references.json", EIO, kDeviceError, 2},
      {"crate_references.json", EIO, kDeviceError, 3},
      {"managed_crates.json", EIO, kDeviceError, 0},
      {"managed_crates.json", ENOSPC, kFull, 1},
      {"managed_crates.json", EIO, kDeviceError, 2},
  };
  for (const char* command : {"run_sync", "apply_crate_changes"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(command) + " " + c.file + " " + std::to_string(c.times));
      EditedLibrary lib;
      orvale_test::FakeAppHandle app;
      lib.drive.fail({{At::look_up, std::string("_Serato_/Orvale/") + c.file, c.err, c.times}});
      const bool sync = std::string_view(command) == "run_sync";
      const auto answer = run_command(command, sync ? lib.sync() : lib.edit(), app);
      lib.drive.fail({});
      if (answer.ok()) {
        EXPECT_NE(c.times, 0) << "a state file never seen was taken for an empty one";
        lib.expect_synced();
      } else {
        EXPECT_THAT(answer.error().message,
                    HasSubstr((lib.serato / "Orvale" / c.file).string() + "': " + c.cause));
        lib.expect_untouched();
      }
      // The next run on a healthy drive finds the user's record as it was.
      ASSERT_TRUE(run_command("run_sync", lib.sync(), app).ok());
      lib.expect_synced();
    }
  }
}

TEST(StateFileFaults, AStateFileTheDriveDidNotKeepFailsTheRunAndTheOldOneStays) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  EditedLibrary lib;
  orvale_test::FakeAppHandle app;
  // The manifest changes (the removed folder's crate leaves it); its
  // temporary file takes every write and keeps nothing.
  lib.drive.fail({{At::lost_write, "_Serato_/Orvale/.*", 0}});
  const auto answer = run_command("run_sync", lib.sync(), app);
  lib.drive.fail({});
  ASSERT_FALSE(answer.ok());
  EXPECT_THAT(answer.error().message,
              HasSubstr("'" + manifest::manifest_path(lib.serato).string() + "'"));
  EXPECT_EQ(read_text(manifest::manifest_path(lib.serato)), lib.manifest_bytes);
  EXPECT_EQ(read_text(crate_references::references_path(lib.serato)), lib.references_bytes);

  ASSERT_TRUE(run_command("run_sync", lib.sync(), app).ok());
  lib.expect_synced();
}

TEST(StateFileFaults, ADamagedStateFileFailsTheRunWithItsName) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  for (const char* file : {"managed_crates.json", "crate_references.json"}) {
    SCOPED_TRACE(file);
    EditedLibrary lib;
    orvale_test::FakeAppHandle app;
    const fs::path path = lib.serato / "Orvale" / file;
    orvale_test::write_text(path, "");
    const auto answer = run_command("run_sync", lib.sync(), app);
    ASSERT_FALSE(answer.ok());
    EXPECT_THAT(answer.error().message,
                HasSubstr("O arquivo '" + path.string() + "' está danificado"));
    EXPECT_EQ(read_text(path), "");
    EXPECT_EQ(read_text(lib.serato / "Subcrates/House.crate"), lib.house_bytes);
  }
}

// A named pipe, or anything else that is no regular file, where a state file
// belongs is refused by what it is: no command waits on it for a writer.
TEST(StateFileFaults, ANamedPipeInAStateFilesPlaceIsRefusedNotWaitedOn) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  const char* const files[] = {"managed_crates.json", "crate_references.json",
                               "crate_references.pending.json"};
  for (const char* file : files) {
    for (const char* command : {"preview_sync", "run_sync", "apply_crate_changes"}) {
      SCOPED_TRACE(std::string(command) + " " + file);
      EditedLibrary lib;
      const fs::path backing = lib.drive.backing() / "_Serato_/Orvale" / file;
      fs::remove(backing);
      ASSERT_EQ(::mkfifo(backing.c_str(), 0600), 0);
      const bool edit = std::string_view(command) == "apply_crate_changes";
      auto answered = std::async(std::launch::async, [&] {
        orvale_test::FakeAppHandle app;
        return run_command(command, edit ? lib.edit() : lib.sync(), app);
      });
      // Only a guard: a reader waiting on the pipe is let go, the pipe taken
      // away so that no later open waits, and the test fails.
      if (answered.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // The pipe the command waits on is the drive's own, opened through it.
        const fs::path shown = lib.serato / "Orvale" / file;
        const int writer = ::open(shown.c_str(), O_WRONLY | O_NONBLOCK);
        fs::remove(backing);
        if (writer >= 0) ::close(writer);
        ADD_FAILURE() << "the command waited on the pipe";
      }
      const auto answer = answered.get();
      ASSERT_FALSE(answer.ok()) << "answered " << answer->dump();
      EXPECT_EQ(answer.error().message,
                "Não foi possível ler '" + (lib.serato / "Orvale" / file).string() +
                    "': Não é um arquivo comum, e sim um pipe, um soquete ou um dispositivo");
      EXPECT_TRUE(fs::is_fifo(fs::symlink_status(backing))) << "the pipe was replaced";
    }
  }
}

}  // namespace
