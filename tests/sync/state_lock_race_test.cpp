// One window's sync and another window's crate edit on one library at once:
// the edit waits for the sync, so neither saves the state files over the
// other's and no reference the user added is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "commands/sync_commands.h"
#include "serato/crate_file.h"
#include "serato/crate_references.h"
#include "sync_fixture.h"

namespace {

namespace commands = orvale_app_lib::commands;
namespace crate_references = orvale_app_lib::serato::crate_references;
using orvale_app_lib::serato::crate_file::SeratoCrate;

// Pauses the sync at its first crate until `during` has done its part.
class PausingApp : public orvale_test::FakeAppHandle {
 public:
  explicit PausingApp(std::function<void()> during) : during_(std::move(during)) {}
  void emit(const std::string& event, const nlohmann::ordered_json& payload) const override {
    FakeAppHandle::emit(event, payload);
    if (event == "sync-progress" && payload.value("current", 0) == 1) during_();
  }

 private:
  std::function<void()> during_;
};

// Until the edit either waits for the sync's hold or, with none, is done.
class EditSide {
 public:
  void busy() { mark(busy_); }
  void done() { mark(done_); }
  void wait_busy_or_done() {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [this] { return busy_ || done_; });
  }

 private:
  void mark(bool& flag) {
    std::lock_guard lock(mu_);
    flag = true;
    changed_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable changed_;
  bool busy_ = false;
  bool done_ = false;
};

std::vector<std::string> crate_tracks(const SyncFixture& f, const std::string& file_name) {
  auto crate = SeratoCrate::read_from_file(f.crate_path(file_name));
  return crate ? crate->tracks : std::vector<std::string>{};
}

bool holds(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool ends_with_track(const std::vector<std::string>& tracks, const std::string& tail) {
  return std::any_of(tracks.begin(), tracks.end(),
                     [&](const std::string& t) { return t.ends_with(tail); });
}

struct Race {
  const char* what;
  // The other window's edit, given the library.
  std::function<commands::ApplyCrateChangesRequest(const SyncFixture&)> edit;
  // The crate that must hold the added track once both are done, and one
  // that must no longer list it.
  std::string holder;
  std::string not_holder;
};

TEST(StateLockRace, ACrateEditDuringASyncKeepsItsReference) {
  const Race races[] = {
      {"a reference added",
       [](const SyncFixture& f) {
         commands::ApplyCrateChangesRequest edit;
         edit.references = {{(f.music / "Techno/t.mp3").string(), "House.crate"}};
         return edit;
       },
       "House.crate", ""},
      {"a folder moved that holds a reference",
       [](const SyncFixture& f) {
         commands::ApplyCrateChangesRequest edit;
         edit.operations = {
             {(f.music / "House/Deep").string(), (f.music / "Techno/Deep").string()}};
         return edit;
       },
       "Techno%%Deep.crate", "House%%Deep.crate"},
  };
  for (const Race& race : races) {
    SCOPED_TRACE(race.what);
    SyncFixture f;
    f.track("House/x.mp3");
    f.track("House/Deep/y.mp3");
    const std::string added = f.track("Techno/t.mp3");
    for (int i = 0; i < 8; ++i) f.track("Other " + std::to_string(i) + "/o.mp3");
    crate_references::CrateReferences seeded;
    seeded.add("House%%Deep.crate", added);
    ASSERT_TRUE(crate_references::save(f.serato, seeded).ok());

    commands::ApplyCrateChangesRequest edit = race.edit(f);
    edit.sync = {f.music.string(), f.serato.string(), false};
    EditSide side;
    std::thread other;
    orvale_app_lib::Result<orvale_app_lib::sync::engine::SyncSummary> edited =
        orvale_app_lib::AppError("not run");
    PausingApp app([&] {
      other = std::thread([&] {
        orvale_test::FakeAppHandle other_app;
        orvale_app_lib::serato::LockWait wait;
        wait.on_busy = [&] { side.busy(); };
        edited = commands::apply_crate_changes(other_app, edit, wait);
        side.done();
      });
      side.wait_busy_or_done();
    });
    const auto synced = commands::run_sync(app, {f.music.string(), f.serato.string(), false});
    other.join();
    ASSERT_TRUE(synced.ok()) << synced.error().message;
    ASSERT_TRUE(edited.ok()) << edited.error().message;

    const auto references = crate_references::load(f.serato);
    ASSERT_TRUE(references.ok());
    const auto& lists = references->references;
    EXPECT_TRUE(lists.contains(race.holder) && holds(lists.at(race.holder), added))
        << "the reference is not under " << race.holder;
    EXPECT_TRUE(ends_with_track(crate_tracks(f, race.holder), "Techno/t.mp3"));
    if (!race.not_holder.empty()) {
      EXPECT_FALSE(lists.contains(race.not_holder));
    }
  }
}

}  // namespace
