#include "serato/pending_move.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "error/cause_text.h"
#include "serato/crate_references.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace refs = orvale_app_lib::serato::crate_references;
using orvale_test::read_text;
using orvale_test::TempDir;
using orvale_test::write_text;
using ::testing::HasSubstr;

refs::CrateReferences listing_one(const std::string& crate) {
  refs::CrateReferences r;
  r.add(crate, "/m/Pop/p.mp3");
  return r;
}

// A move without a middle name keeps the record's form of before; one with it
// places the name after "to", and a record without it still loads.
TEST(PendingMove, StoredFormWithAndWithoutTheMiddleName) {
  TempDir dir;
  const refs::PendingMove plain{"/m/A", "/m/B", listing_one("B.crate"), ""};
  ASSERT_TRUE(refs::save_pending_move(dir.path(), plain).ok());
  const std::string plain_text = read_text(refs::pending_move_path(dir.path()));
  EXPECT_EQ(plain_text,
            "{\n  \"schema_version\": 1,\n  \"from\": \"/m/A\",\n  \"to\": \"/m/B\",\n"
            "  \"references\": {\n    \"B.crate\": [\n      \"/m/Pop/p.mp3\"\n    ]\n  }\n}");
  auto loaded = refs::load_pending_move(dir.path());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ((*loaded)->step, "");
  EXPECT_EQ((*loaded)->after, plain.after);

  const refs::PendingMove stepped{"/m/Rock", "/m/rock", listing_one("rock.crate"),
                                  "/m/.rock.7-1.orvale-tmp"};
  ASSERT_TRUE(refs::save_pending_move(dir.path(), stepped).ok());
  EXPECT_THAT(read_text(refs::pending_move_path(dir.path())),
              HasSubstr("\"to\": \"/m/rock\",\n  \"step\": \"/m/.rock.7-1.orvale-tmp\",\n"
                        "  \"references\""));
  loaded = refs::load_pending_move(dir.path());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ((*loaded)->step, stepped.step);
}

// A folder left under the middle name of a rename in letter case: taken on
// to its new name, back to its old one when the new is taken, and left where
// it is, with a message that says so, when both are.
TEST(PendingMove, FinishesOrUndoesTheMiddleStep) {
  struct Case {
    const char* name;
    std::vector<std::string> taken;  // names held by others in the folder
    std::optional<std::string> now;  // where the folder is after the call; none: left hidden
    const char* crate;               // the crate the references load under
  };
  const Case cases[] = {
      {"finished", {}, "rock", "rock.crate"},
      {"undone when the new name is taken", {"rock"}, "Rock", "Rock.crate"},
      {"left hidden when both are taken", {"rock", "Rock"}, std::nullopt, "Rock.crate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path music = dir / "Music", serato = dir / "Serato";
    const fs::path step = music / ".rock.7-1.orvale-tmp";
    write_text(step / "r.mp3", "track");
    for (const auto& name : c.taken) write_text(music / name, "other");
    ASSERT_TRUE(refs::save(serato, listing_one("Rock.crate")).ok());
    const refs::PendingMove move{(music / "Rock").string(), (music / "rock").string(),
                                 listing_one("rock.crate"), step.string()};
    ASSERT_TRUE(refs::save_pending_move(serato, move).ok());

    const auto finished = refs::finish_pending_step(serato, music);
    if (c.now) {
      ASSERT_TRUE(finished.ok()) << finished.error().message;
      EXPECT_EQ(read_text(music / *c.now / "r.mp3"), "track");
      EXPECT_FALSE(fs::exists(step));
    } else {
      ASSERT_FALSE(finished.ok());
      EXPECT_EQ(
          finished.error().message,
          "Não foi possível terminar de renomear '" + move.from + "' para '" + move.to + "': " +
              orvale_app_lib::system_error_text(std::make_error_code(std::errc::file_exists)) +
              ". A pasta ficou em '" + step.string() + "'.");
      EXPECT_EQ(read_text(step / "r.mp3"), "track");
      // Still recorded, so that a later run can take it on once a name is free.
      EXPECT_TRUE(fs::exists(refs::pending_move_path(serato)));
    }
    for (const auto& name : c.taken) EXPECT_EQ(read_text(music / name), "other");
    const auto loaded = refs::load(serato);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ(*loaded, listing_one(c.crate));
  }
}

// A recorded middle name that is no hidden name beside the move's own names
// inside the music folder is not this program's: nothing is renamed.
TEST(PendingMove, LeavesANameThatIsNoMiddleStepAlone) {
  TempDir dir;
  const fs::path music = dir / "Music", serato = dir / "Serato", other = dir / "Other";
  const std::pair<fs::path, fs::path> cases[] = {
      {music, dir / "elsewhere/.rock.7-1.orvale-tmp"},  // in another folder
      {music, music / "Visible"},                       // not hidden
      {other, other / ".rock.7-1.orvale-tmp"},          // outside the music folder
  };
  for (const auto& [folder, step] : cases) {
    SCOPED_TRACE(step.string());
    write_text(step / "r.mp3", "");
    const refs::PendingMove move{(folder / "Rock").string(), (folder / "rock").string(),
                                 listing_one("rock.crate"), step.string()};
    ASSERT_TRUE(refs::save_pending_move(serato, move).ok());
    ASSERT_TRUE(refs::finish_pending_step(serato, music).ok());
    EXPECT_TRUE(fs::exists(step / "r.mp3"));
    EXPECT_FALSE(fs::exists(folder / "rock"));
    EXPECT_FALSE(fs::exists(folder / "Rock"));
  }
}

}  // namespace
