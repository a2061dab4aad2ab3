// The music folder at the top of a drive that is lazily unmounted (umount -l)
// while a sync or a preview reads it, the Serato folder on this machine: the
// path then leads to the empty folder beneath the mount point, and the
// mount table no longer names the drive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <functional>
#include <map>
#include <string>

#include "commands/command.h"
#include "serato/crate_references.h"
#include "serato/manifest.h"
#include "support/command_lookup.h"
#include "support/fault_drive.h"
#include "support/test_support.h"
#include "sync/engine.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
namespace engine = orvale_app_lib::sync::engine;
using orvale_test::FaultDrive;
using orvale_test::run_command;
using Json = commands::Json;

// The music folder is the root of a fault drive, while the Serato folder sits in a local temporary
// folder so it can still be read after the drive detaches. Each of the five folders G01–G05 holds
// a top track and a Live subfolder with a track, so a full sync makes ten crates: five folders
// plus their five Live subfolders.
struct DriveTopLibrary {
  FaultDrive drive;
  orvale_test::TempDir serato_dir;
  fs::path serato = serato_dir / "_Serato_";

  DriveTopLibrary() {
    fs::create_directories(serato);
    for (const char* folder : {"G01", "G02", "G03", "G04", "G05"}) {
      orvale_test::write_text(drive.backing() / folder / "intro.mp3", "");
      orvale_test::write_text(drive.backing() / folder / "Live" / "set.mp3", "");
    }
  }
  // options() and request() carry the same three values: the drive root as music folder, the local
  // Serato folder, and alphabetical sorting on. One form is for direct engine calls, the other is
  // a command's JSON body.
  engine::SyncOptions options() const { return {drive.root().string(), serato.string(), true}; }
  Json request() const {
    return {{"request",
             {{"music_library_path", drive.root().string()},
              {"serato_library_path", serato.string()},
              {"sort_alphabetically", true}}}};
  }
  // Every file of the Serato folder with its bytes.
  std::map<std::string, std::string> serato_files() const {
    std::map<std::string, std::string> files;
    // Only regular files are kept, with their bytes. The comparison therefore catches a changed,
    // added or removed file, but not a folder left behind.
    for (const auto& entry : fs::recursive_directory_iterator(serato))
      if (entry.is_regular_file())
        files[fs::relative(entry.path(), serato).string()] = orvale_test::read_text(entry.path());
    return files;
  }
};

// What answers while the drive goes, or what fails in its place.
struct Moment {
  const char* what;
  // Brings about the drive's loss in one way and returns the command's answer, or the first error
  // met.
  std::function<orvale_app_lib::Result<Json>(DriveTopLibrary&)> run;
};

TEST(LostMusicDrive, FailsWithTheLostDriveMessageAndLeavesEveryCrateAsItWas) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  // The drive is set to detach when G03 is reached, so the scan has already listed some folders
  // when the path falls away to the empty folder beneath.
  const auto detach_at_g03 = [](DriveTopLibrary& lib) {
    lib.drive.fail({{FaultDrive::At::detach, "G03", 0}});
  };
  const Moment moments[] = {
      {"the sync's scan lists the folders",
       [&](DriveTopLibrary& lib) {
         detach_at_g03(lib);
         orvale_test::FakeAppHandle app;
         return run_command("run_sync", lib.request(), app);
       }},
      {"a preview's scan lists the folders",
       [&](DriveTopLibrary& lib) {
         detach_at_g03(lib);
         orvale_test::FakeAppHandle app;
         return run_command("preview_sync", lib.request(), app);
       }},
      {"the plan is made and nothing is written yet",
       [](DriveTopLibrary& lib) -> orvale_app_lib::Result<Json> {
         // The plan is made while the drive is still mounted. The drive is then detached with
         // MNT_DETACH before anything is applied, and the readings the plan took are handed on to
         // apply_sync.
         engine::PlanReadings read;
         const auto plan = engine::plan_sync(lib.options(), read);
         if (!plan) return plan.error();
         if (::umount2(lib.drive.root().c_str(), MNT_DETACH) != 0)
           return orvale_app_lib::AppError("the drive did not leave");
         const auto applied = engine::apply_sync(lib.options(), *plan, nullptr, std::move(read));
         if (!applied) return applied.error();
         return Json::object();
       }},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.what);
    DriveTopLibrary lib;
    orvale_test::FakeAppHandle app;
    // Each case starts from a library already synced once, so the manifest lists the ten crates.
    ASSERT_TRUE(run_command("run_sync", lib.request(), app).ok());
    auto refs = orvale_app_lib::serato::crate_references::load(lib.serato).value();
    // The extra crate reference and the new track on G05 give the next run real writes to make. An
    // unchanged Serato folder afterwards therefore shows that the failed run wrote nothing, not
    // that it had nothing to write.
    refs.add("G04.crate", "/elsewhere/e.mp3");
    ASSERT_TRUE(orvale_app_lib::serato::crate_references::save(lib.serato, refs).ok());
    orvale_test::write_text(lib.drive.backing() / "G05" / "new.mp3", "");
    const auto before = lib.serato_files();
    ASSERT_EQ(orvale_app_lib::serato::manifest::load(lib.serato)->managed_crates.size(), 10u);

    const auto answer = moment.run(lib);
    // G01 must be gone from the root before the answer is judged, so a case whose fault never
    // fired stops here instead of passing for the wrong reason.
    ASSERT_FALSE(fs::exists(lib.drive.root() / "G01")) << "the drive never left";
    ASSERT_FALSE(answer.ok()) << "answered " << answer->dump();
    EXPECT_EQ(answer.error().message,
              "A pasta das músicas '" + lib.drive.root().string() +
                  "' não está mais na unidade em que a sincronização começou; a unidade pode ter "
                  "sido desconectada.");
    // Byte-for-byte equality with the snapshot taken before the run, including
    // crate_references.json and the manifest.
    EXPECT_EQ(lib.serato_files(), before);
  }
}

}  // namespace
