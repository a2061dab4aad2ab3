// A rename in letter case that a kill left under its hidden middle name: the
// preview (and the crate editor that opens on it) renames nothing and shows
// the library as the next sync leaves it; the sync then finishes the rename.
#include "sync/left_step_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "commands/sync_commands.h"
#include "serato/crate_file.h"
#include "serato/crate_references.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace commands = orvale_app_lib::commands;
namespace refs = orvale_app_lib::serato::crate_references;
using orvale_app_lib::serato::crate_file::SeratoCrate;
using Crates = std::map<std::string, std::vector<std::string>>;

// Every name below the folder with the bytes of each file.
std::map<std::string, std::string> everything_below(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    out[name] = entry.is_regular_file() ? orvale_test::read_text(entry.path()) : "(folder)";
  }
  return out;
}

Crates crates_on_disk(const fs::path& serato) {
  Crates out;
  for (const auto& entry : fs::directory_iterator(serato / "Subcrates")) {
    const auto crate = SeratoCrate::read_from_file(entry.path());
    out[entry.path().filename().string()] = crate ? crate->tracks : std::vector<std::string>{"?"};
  }
  return out;
}

TEST(LeftStepView, PreviewWritesNothingAndShowsWhatTheSyncThenMakes) {
  struct Case {
    const char* name;
    const char* from;  // below the music folder
    const char* to;    // the same, in other letter case
    const char* step;  // the hidden name it was left under
    bool folder;
    const char* taken;  // a track that holds the new name already, or nothing
    const char* now;    // where the sync leaves it
  };
  const Case cases[] = {
      {"a folder", "Rock", "rock", ".rock.7-1.orvale-tmp", true, nullptr, "rock/r.mp3"},
      {"a folder whose new name is taken", "Rock", "rock", ".rock.7-1.orvale-tmp", true,
       "rock/x.mp3", "Rock/r.mp3"},
      {"a track", "Pop/b.mp3", "Pop/B.mp3", "Pop/.B.mp3.7-1.orvale-tmp", false, nullptr,
       "Pop/B.mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orvale_test::TempDir dir;
    const fs::path music = dir / "Music", serato = dir / "_Serato_";
    orvale_test::write_text(music / "Pop/p.mp3", "p");
    orvale_test::write_text(c.folder ? music / c.step / "r.mp3" : music / c.step, "moved");
    if (c.taken) orvale_test::write_text(music / c.taken, "other");
    const std::string kept = (music / "Pop/p.mp3").string();
    refs::CrateReferences before, after;
    before.add("Rock.crate", kept);
    after.add("rock.crate", kept);
    ASSERT_TRUE(refs::save(serato, before).ok());
    ASSERT_TRUE(refs::save_pending_move(serato, {(music / c.from).string(), (music / c.to).string(),
                                                 after, (music / c.step).string()})
                    .ok());
    const auto music_before = everything_below(music);
    const auto serato_before = everything_below(serato);

    const commands::SyncRequest request{music.string(), serato.string(), true};
    const auto plan = commands::preview_sync(request);
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    EXPECT_EQ(everything_below(music), music_before);
    EXPECT_EQ(everything_below(serato), serato_before);

    orvale_test::FakeAppHandle app;
    const auto summary = commands::run_sync(app, request);
    ASSERT_TRUE(summary.ok()) << summary.error().message;
    EXPECT_EQ(orvale_test::read_text(music / c.now), "moved");
    EXPECT_FALSE(fs::exists(music / c.step));
    Crates previewed;
    for (const auto& change : plan->changes) previewed[change.file_name] = change.tracks_after;
    EXPECT_EQ(previewed, crates_on_disk(serato));
  }
}

}  // namespace
