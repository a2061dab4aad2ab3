// A music folder on a failing or pulled drive, some of whose folders answer
// an error instead of their listing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "commands/command.h"
#include "serato/crate_references.h"
#include "serato/manifest.h"
#include "support/command_lookup.h"
#include "support/fault_drive.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
namespace crate_references = orvale_app_lib::serato::crate_references;
namespace manifest = orvale_app_lib::serato::manifest;
using orvale_test::FaultDrive;
using orvale_test::run_command;
using At = FaultDrive::At;
using Json = commands::Json;

const char* const kDeviceError = "Erro de leitura ou gravação no disco (ele foi desconectado?)";

// The music folder on the fault drive, the Serato folder on this machine.
struct FailingLibrary {
  FaultDrive drive;
  orvale_test::TempDir serato_dir;
  fs::path music = drive.root() / "Music";
  fs::path serato = serato_dir / "_Serato_";

  FailingLibrary() { fs::create_directories(serato); }

  void track(const std::string& relative) const {
    orvale_test::write_text(drive.backing() / "Music" / relative, "");
  }
  Json request() const {
    return {{"request",
             {{"music_library_path", music.string()},
              {"serato_library_path", serato.string()},
              {"sort_alphabetically", true}}}};
  }
  std::string crate_bytes(const std::string& file_name) const {
    return orvale_test::read_text(serato / "Subcrates" / file_name);
  }
};

const Json* change(const Json& plan, const std::string& file_name) {
  for (const auto& c : plan["changes"])
    if (c["file_name"] == file_name) return &c;
  return nullptr;
}

// A folder that its parent lists but that answers an error, "not found"
// included, is not a folder without tracks: its crate and the crates below it
// stay as they are, in Subcrates and in both state files, and the answer
// names it.
TEST(UnreadableFolder, LeavesItsCratesAsTheyAreAndIsNamedInTheAnswer) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  struct Case {
    const char* what;
    At at;
    int err;
    const char* reason;
  };
  const char* const kMissing = "O arquivo ou a pasta não existe";
  const Case cases[] = {
      {"cannot be opened", At::open, EIO, kDeviceError},
      {"no permission", At::open, EACCES, "Sem permissão para acessar o arquivo ou a pasta"},
      {"pulled", At::open, ENOTCONN, "A unidade foi desconectada ou deixou de responder"},
      {"refused as invalid", At::open, EINVAL,
       "A unidade recusou a operação como inválida (um nome que ela não aceita?)"},
      {"listing cut short", At::list, EIO, kDeviceError},
      {"own entry unreadable", At::look_up, EIO, kDeviceError},
      {"opened as not found", At::open, ENOENT, kMissing},
      {"listing cut short as not found", At::list, ENOENT, kMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FailingLibrary lib;
    lib.track("House/x.mp3");
    lib.track("House/x2.mp3");
    lib.track("House/Deep/y.mp3");
    lib.track("Techno/t.mp3");
    orvale_test::FakeAppHandle app;
    ASSERT_TRUE(run_command("run_sync", lib.request(), app).ok());
    auto refs = crate_references::load(lib.serato).value();
    refs.add("House.crate", "/elsewhere/e.mp3");
    ASSERT_TRUE(crate_references::save(lib.serato, refs).ok());
    const std::string house = lib.crate_bytes("House.crate");
    const std::string deep = lib.crate_bytes("House%%Deep.crate");

    lib.track("Techno/t2.mp3");
    lib.drive.fail({{c.at, "Music/House", c.err}});
    const auto plan = run_command("preview_sync", lib.request(), app);
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    const auto summary = run_command("run_sync", lib.request(), app);
    ASSERT_TRUE(summary.ok()) << summary.error().message;
    EXPECT_EQ((*summary)["updated"], 1);  // Techno
    EXPECT_EQ((*change(*plan, "Techno.crate"))["kind"], "updated");
    const auto managed = manifest::load(lib.serato)->managed_crates;
    const auto followed = crate_references::load(lib.serato)->references;
    EXPECT_TRUE(followed.contains("House.crate"));

    const Json named =
        Json::array({{{"path", (lib.music / "House").string()}, {"reason", c.reason}}});
    EXPECT_EQ((*plan)["unreadable_folders"], named);
    EXPECT_EQ((*summary)["unreadable_folders"], named);
    for (const char* name : {"House.crate", "House%%Deep.crate"}) {
      SCOPED_TRACE(name);
      const Json* kept = change(*plan, name);
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ((*kept)["kind"], "unchanged");
      EXPECT_EQ((*kept)["tracks_after"], (*kept)["tracks_before"]);
      EXPECT_TRUE(managed.contains(name));
    }
    EXPECT_EQ((*change(*plan, "House.crate"))["tracks_before"].size(), 2u);
    EXPECT_EQ(lib.crate_bytes("House.crate"), house);
    EXPECT_EQ(lib.crate_bytes("House%%Deep.crate"), deep);
    EXPECT_EQ((*summary)["removed"], 0);
    EXPECT_EQ((*summary)["unchanged"], 2);
  }
}

// A music folder that cannot itself be read plans nothing; one whose only
// tracks lie in a folder that cannot be read is not a folder without tracks.
TEST(UnreadableFolder, TheMusicFolderItselfFailsThePlanWhileItsOnlyTracksBeingUnreadableDoNot) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FailingLibrary lib;
  lib.track("House/x.mp3");
  fs::create_directories(lib.drive.backing() / "Music/Empty");
  orvale_test::FakeAppHandle app;
  ASSERT_TRUE(run_command("run_sync", lib.request(), app).ok());
  const std::string house = lib.crate_bytes("House.crate");

  lib.drive.fail({{At::open, "Music", EIO}});
  const auto root = run_command("run_sync", lib.request(), app);
  ASSERT_FALSE(root.ok());
  EXPECT_EQ(root.error().message,
            std::string("Não foi possível ler a pasta das músicas: ") + kDeviceError);

  lib.drive.fail({{At::open, "Music/House", EIO}});
  const auto summary = run_command("run_sync", lib.request(), app);
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  EXPECT_EQ((*summary)["unchanged"], 2);
  EXPECT_EQ((*summary)["unreadable_folders"].size(), 1u);
  EXPECT_EQ(lib.crate_bytes("House.crate"), house);
}

}  // namespace
