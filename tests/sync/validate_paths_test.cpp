// The folders a sync is given, looked up on a drive that fails the look-up:
// "does not exist" is said only of a path that names no folder; a look-up that
// failed is an error with its cause, as is a folder held open whose path can
// no longer be looked up.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "error/cause_text.h"
#include "fs/open_folder.h"
#include "support/fault_drive.h"
#include "support/test_support.h"
#include "sync/engine.h"

namespace {

namespace fs = std::filesystem;
namespace engine = orvale_app_lib::sync::engine;
using orvale_app_lib::errno_text;
using orvale_test::FaultDrive;
using At = FaultDrive::At;

TEST(ValidatePaths, NoSuchFolderOnlyForAPathNamingNoneAndAFailedLookUpWithItsCause) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  fs::create_directories(drive.backing() / "Music");
  fs::create_directories(drive.backing() / "_Serato_");
  orvale_test::write_text(drive.backing() / "file", "");
  const std::string music = (drive.root() / "Music").string();
  const std::string serato = (drive.root() / "_Serato_").string();
  const char* const kNoMusic = "Unable to detect your media library. It doesn't exist.";
  const char* const kNoSerato = "Unable to detect your Serato library. It doesn't exist.";
  struct Case {
    const char* fails;  // the path whose look-up answers the error
    int err;
    std::string expected;
  };
  std::vector<Case> cases;
  for (int err : {EIO, EACCES, ENOTCONN}) {
    cases.push_back(
        {"Music", err,
         "Não foi possível ler a pasta das músicas '" + music + "': " + errno_text(err) + "."});
    cases.push_back(
        {"_Serato_", err,
         "Não foi possível ler a pasta do Serato '" + serato + "': " + errno_text(err) + "."});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fails) + " " + std::to_string(c.err));
    drive.fail({{At::look_up, c.fails, c.err}});
    const auto checked = engine::validate_paths({music, serato, false});
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().message, c.expected);
  }
  drive.fail({});
  EXPECT_TRUE(engine::validate_paths({music, serato, false}).ok());
  const std::string missing = (drive.root() / "missing").string();
  const std::string file = (drive.root() / "file").string();
  for (const std::string& none : {missing, file, std::string()}) {
    EXPECT_EQ(engine::validate_paths({none, serato, false}).error().message, kNoMusic);
    EXPECT_EQ(engine::validate_paths({music, none, false}).error().message, kNoSerato);
  }
}

TEST(ValidatePaths, AHeldFolderWhosePathCannotBeLookedUpIsNotSaidGone) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  fs::create_directories(drive.backing() / "Music");
  auto held = orvale_app_lib::fs::OpenFolder::open(drive.root() / "Music");
  ASSERT_TRUE(held.ok());
  // Whichever of its look-ups fails, the folder is never said to be elsewhere.
  int failures = 0;
  for (int after = 0; after < 4; ++after) {
    SCOPED_TRACE("failing the look-up after " + std::to_string(after));
    drive.fail({{At::look_up, "Music", EIO, 1, after}});
    const auto same = held->still_at_its_path();
    if (same.ok()) {
      EXPECT_TRUE(*same) << "a failed look-up read as another folder";
      continue;
    }
    ++failures;
    drive.fail({{At::look_up, "Music", EIO, 1, after}});
    const auto there = held->still_on_its_drive("A pasta das músicas", "a sincronização");
    ASSERT_FALSE(there.ok());
    EXPECT_EQ(there.error().message, "A pasta das músicas '" + (drive.root() / "Music").string() +
                                         "' não pôde ser lida na unidade em que a sincronização "
                                         "começou: " +
                                         errno_text(EIO) + ".");
  }
  EXPECT_GT(failures, 0) << "no look-up failed";
  drive.fail({});
  EXPECT_TRUE(held->still_on_its_drive("A pasta das músicas", "a sincronização").ok());
  // Another folder at the path is not this one.
  fs::rename(drive.root() / "Music", drive.root() / "Old");
  fs::create_directories(drive.root() / "Music");
  EXPECT_FALSE(*held->still_at_its_path());
}

}  // namespace
