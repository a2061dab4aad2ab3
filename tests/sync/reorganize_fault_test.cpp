// Crate edits on a drive that fails one call: the answer follows what the
// disk shows, never a call that failed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "commands/sync_commands.h"
#include "error/cause_text.h"
#include "serato/crate_references.h"
#include "serato/pending_move.h"
#include "support/fault_drive.h"
#include "support/test_support.h"
#include "sync/reorganize_batch.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
namespace crate_references = orvale_app_lib::serato::crate_references;
namespace reorganize = orvale_app_lib::sync::reorganize;
using orvale_app_lib::errno_text;
using orvale_test::FaultDrive;
using At = FaultDrive::At;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Music/House/A synced on the fault drive, the Serato folder beside it; the
// crate of A lists a track of Other, Other's crate lists a track inside A.
struct EditedLibrary {
  FaultDrive drive;
  fs::path music = drive.root() / "Music";
  fs::path serato = drive.root() / "_Serato_";
  std::string inside = (music / "House/A/a1.mp3").string();
  std::string outside = (music / "Other/o.mp3").string();

  EditedLibrary() {
    for (const char* track : {"House/A/a1.mp3", "House/b.mp3", "Other/o.mp3"})
      orvale_test::write_text(drive.backing() / "Music" / track, "");
    fs::create_directories(serato);
    orvale_test::FakeAppHandle app;
    const auto first = commands::run_sync(app, request().sync);
    EXPECT_TRUE(first.ok()) << first.error().message;
    crate_references::CrateReferences references;
    references.add("House%%A.crate", outside);
    references.add("Other.crate", inside);
    EXPECT_TRUE(crate_references::save(serato, references).ok());
  }

  // House/A renamed A2.
  commands::ApplyCrateChangesRequest request() const {
    return {{music.string(), serato.string(), true},
            {{(music / "House/A").string(), (music / "House/A2").string()}},
            {}};
  }
  orvale_app_lib::Result<orvale_app_lib::sync::engine::SyncSummary> apply() const {
    orvale_test::FakeAppHandle app;
    return commands::apply_crate_changes(app, request());
  }
  auto references() const { return crate_references::load(serato).value().references; }

  void expect_not_moved() const {
    EXPECT_TRUE(fs::exists(drive.backing() / "Music/House/A/a1.mp3"));
    EXPECT_THAT(references(), UnorderedElementsAre(Pair("House%%A.crate", ElementsAre(outside)),
                                                   Pair("Other.crate", ElementsAre(inside))));
  }
  void expect_moved_and_followed() const {
    EXPECT_TRUE(fs::exists(drive.backing() / "Music/House/A2/a1.mp3"));
    EXPECT_FALSE(fs::exists(drive.backing() / "Music/House/A"));
    EXPECT_THAT(references(),
                UnorderedElementsAre(
                    Pair("House%%A2.crate", ElementsAre(outside)),
                    Pair("Other.crate", ElementsAre((music / "House/A2/a1.mp3").string()))));
    EXPECT_FALSE(fs::exists(crate_references::pending_move_path(serato)));
  }
};

// A look at the folder that failed says nothing of what it is: whichever
// look fails, the batch is refused with the cause and nothing moves, or the
// look is taken again by the system and the edit goes through whole.
TEST(ReorganizeOnAFailingDrive, AFailedLookAtTheMovedFolderIsNeverReadAsAnAnswer) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  int refusals = 0;
  for (int after = 0; after < 12; ++after) {
    SCOPED_TRACE("failing the look after " + std::to_string(after));
    EditedLibrary lib;
    lib.drive.fail({{At::look_up, "Music/House/A", EDQUOT, 1, after}});
    const auto applied = lib.apply();
    if (applied.ok()) {
      lib.expect_moved_and_followed();
      continue;
    }
    ++refusals;
    EXPECT_EQ(applied.error().message, "Não foi possível ler '" + (lib.music / "House/A").string() +
                                           "': " + errno_text(EDQUOT) + ".");
    lib.expect_not_moved();
  }
  EXPECT_GT(refusals, 0) << "no look failed";

  EditedLibrary lib;
  lib.drive.fail({{At::look_up, "Music/House/A", EDQUOT}});
  const auto refused = lib.apply();
  ASSERT_FALSE(refused.ok()) << "the edit answered success";
  lib.expect_not_moved();
  lib.drive.fail({});
  const auto applied = lib.apply();
  ASSERT_TRUE(applied.ok()) << applied.error().message;
  lib.expect_moved_and_followed();
}

// Each look is taken once and kept: a second look at a place could answer
// otherwise than the first did.
TEST(ReorganizeOnAFailingDrive, EachPlaceIsLookedAtOnceAndTheAnswerKept) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  EditedLibrary lib;
  reorganize::Lookups lookups;
  lib.drive.fail({{At::look_up, "Music/House/A", EDQUOT}});
  EXPECT_FALSE(lookups.look(lib.music / "House/A").ok());
  lib.drive.fail({});
  EXPECT_FALSE(lookups.look(lib.music / "House/A").ok()) << "looked at again";
  const auto there = lookups.look(lib.music / "House");
  ASSERT_TRUE(there.ok()) << there.error().message;
  EXPECT_TRUE(there->has_value());
  const auto gone = lookups.look(lib.music / "House/none");
  ASSERT_TRUE(gone.ok()) << gone.error().message;
  EXPECT_FALSE(gone->has_value());
}

// A rename that answered an error is judged by the disk: made, the edit goes
// on as made and the references follow; not made, it fails and nothing moved.
TEST(ReorganizeOnAFailingDrive, ARenameThatAnsweredAnErrorIsWhatTheDiskShows) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  {
    SCOPED_TRACE("renamed, then answered EIO");
    EditedLibrary lib;
    lib.drive.fail({{At::rename_lie, "Music/House/A", EIO, 1}});
    const auto applied = lib.apply();
    ASSERT_TRUE(applied.ok()) << applied.error().message;
    lib.expect_moved_and_followed();
  }
  {
    SCOPED_TRACE("refused with EIO");
    EditedLibrary lib;
    lib.drive.fail({{At::rename, "Music/House/A", EIO, 1}});
    const auto refused = lib.apply();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              "Falha ao mover '" + (lib.music / "House/A").string() + "' para '" +
                  (lib.music / "House/A2").string() + "': " + errno_text(EIO) +
                  ". 0 de 1 mudanças já tinham sido aplicadas antes deste erro.");
    lib.expect_not_moved();
    EXPECT_FALSE(fs::exists(crate_references::pending_move_path(lib.serato)));
  }
}

// Whether a pending move was made cannot be told from a look that failed.
TEST(ReorganizeOnAFailingDrive, APendingMoveIsNotJudgedByAFailedLook) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  EditedLibrary lib;
  fs::create_directories(lib.drive.backing() / "Music/House/A2");
  crate_references::PendingMove pending;
  pending.from = (lib.music / "House/A").string();
  pending.to = (lib.music / "House/A2").string();
  ASSERT_TRUE(crate_references::save_pending_move(lib.serato, pending).ok());
  lib.drive.fail({{At::look_up, "Music/House/A", EIO}});
  const auto loaded = crate_references::load(lib.serato);
  ASSERT_FALSE(loaded.ok()) << "a failed look read as the move made";
  EXPECT_EQ(loaded.error().message,
            "Não foi possível ler '" + pending.from + "': " + errno_text(EIO) + ".");
}

// A rename only in letter case, House/A to House/a, on a drive that shows
// both spellings (as one that ignores case does): only the folder's listing
// tells them apart, and a listing that failed tells nothing. The editor says
// the folder could not be read, not that the name is taken; a sync that
// settles the pending record keeps it, and the references stay as they are.
TEST(ReorganizeOnAFailingDrive, ALetterCaseRenameIsNotSettledFromAFailedListing) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  const std::string unlisted = "Não foi possível ler a pasta '";
  {
    SCOPED_TRACE("the editor");
    EditedLibrary lib;
    fs::create_directories(lib.drive.backing() / "Music/House/a");
    lib.drive.fail({{At::list, "Music/House", EIO}});
    orvale_test::FakeAppHandle app;
    const auto applied = commands::apply_crate_changes(
        app, {{lib.music.string(), lib.serato.string(), true},
              {{(lib.music / "House/A").string(), (lib.music / "House/a").string()}},
              {}});
    ASSERT_FALSE(applied.ok()) << "the rename answered success";
    EXPECT_EQ(applied.error().message,
              unlisted + (lib.music / "House").string() + "': " + errno_text(EIO) + ".");
    lib.drive.fail({});
    lib.expect_not_moved();
  }
  for (const At at : {At::list, At::open}) {
    SCOPED_TRACE(at == At::list ? "a listing broken off" : "a folder that does not open");
    EditedLibrary lib;
    fs::create_directories(lib.drive.backing() / "Music/House/a");
    crate_references::PendingMove pending;
    pending.from = (lib.music / "House/A").string();
    pending.to = (lib.music / "House/a").string();
    pending.after.add("House%%a.crate", lib.outside);
    ASSERT_TRUE(crate_references::save_pending_move(lib.serato, pending).ok());
    lib.drive.fail({{at, "Music/House", EIO}});
    const auto loaded = crate_references::load(lib.serato);
    ASSERT_FALSE(loaded.ok()) << "a failed listing read as the move not made";
    EXPECT_EQ(loaded.error().message,
              unlisted + (lib.music / "House").string() + "': " + errno_text(EIO) + ".");
    orvale_test::FakeAppHandle app;
    EXPECT_FALSE(commands::run_sync(app, lib.request().sync).ok());
    EXPECT_TRUE(fs::exists(crate_references::pending_move_path(lib.serato))) << "record dropped";
    lib.drive.fail({});
    EXPECT_TRUE(fs::exists(lib.drive.backing() / "Music/House/A/a1.mp3"));
  }
}

// A middle step or a pending record that the drive fails to show is not
// "nothing pending": finishing the step, and the plan that shows it, fail
// with the cause, and the hidden folder stays where it is.
TEST(ReorganizeOnAFailingDrive, AFailedLookAtTheMiddleStepIsNotNothingPending) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  EditedLibrary lib;
  const fs::path step = lib.music / "House/.a.7-1.orvale-tmp";
  fs::rename(lib.drive.backing() / "Music/House/A",
             lib.drive.backing() / "Music/House/.a.7-1.orvale-tmp");
  crate_references::PendingMove pending;
  pending.from = (lib.music / "House/A").string();
  pending.to = (lib.music / "House/a").string();
  pending.step = step.string();
  ASSERT_TRUE(crate_references::save_pending_move(lib.serato, pending).ok());
  const std::string unreadable_step =
      "Não foi possível ler '" + step.string() + "': " + errno_text(EIO) + ".";
  lib.drive.fail({{At::look_up, "Music/House/.a.7-1.orvale-tmp", EIO}});
  const auto finished = crate_references::finish_pending_step(lib.serato, lib.music);
  ASSERT_FALSE(finished.ok()) << "a failed look read as nothing left half-way";
  EXPECT_EQ(finished.error().message, unreadable_step);
  const auto left = crate_references::left_step(lib.serato, lib.music);
  ASSERT_FALSE(left.ok()) << "a failed look read as nothing left half-way";
  EXPECT_EQ(left.error().message, unreadable_step);

  lib.drive.fail({{At::look_up, "_Serato_/Orvale/crate_references.pending.json", EIO}});
  const auto settled = crate_references::settle_pending_move(lib.serato);
  EXPECT_FALSE(settled.ok()) << "a failed look read as no pending record";
  lib.drive.fail({});
  EXPECT_TRUE(fs::exists(lib.drive.backing() / "Music/House/.a.7-1.orvale-tmp/a1.mp3"));
  EXPECT_TRUE(fs::exists(crate_references::pending_move_path(lib.serato)));
}

}  // namespace
