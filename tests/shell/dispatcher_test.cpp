/*
 * Tests command_dispatcher, which takes an app handle and an Invocation made of a command name,
 * JSON arguments and a callback. It returns false for an unknown name; otherwise the callback
 * later receives a Result holding the answer as JSON text. start turns that callback into a
 * future, and call waits on it with a guard against hangs. HeldAppHandle stops a command at the
 * first event it emits until the test releases it. This lets a test catch run_sync mid-run and see
 * what waits behind it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>

#include "shell/command_dispatcher.h"
#include "support/test_support.h"
#include "sync/sync_fixture.h"

using orvale_app_lib::Result;
using orvale_app_lib::shell::command_dispatcher;
using orvale_app_lib::shell::Invocation;
using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

Result<json> parsed(Result<std::string> text) {
  // An error passes through, while an ok answer is parsed; json::parse throws on text that is not
  // JSON.
  if (!text) return std::move(text).error();
  return json::parse(*text);
}

// Dispatches; the answer arrives through the future.
std::optional<std::future<Result<json>>> start(const orvale_test::FakeAppHandle& app,
                                               const std::string& cmd, json args) {
  // The promise is shared with the callback, so it stays alive whenever, and on whatever thread,
  // the answer comes.
  auto answered = std::make_shared<std::promise<Result<json>>>();
  auto future = answered->get_future();
  Invocation inv{cmd, std::move(args),
                 [answered](Result<std::string> r) { answered->set_value(parsed(std::move(r))); }};
  // A false return means the name was unknown, and no answer will come.
  if (!command_dispatcher(std::move(inv), app)) return std::nullopt;
  return future;
}

// Dispatches and waits for the one answer; nothing when the name is unknown.
std::optional<Result<json>> call(const orvale_test::FakeAppHandle& app, const std::string& cmd,
                                 json args) {
  auto future = start(app, cmd, std::move(args));
  if (!future) return std::nullopt;
  // A guard against a hang, not a measurement.
  if (future->wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << cmd << " never answered";
    std::abort();
  }
  return future->get();
}

// Holds the first event it is given until the test lets it go, so a command
// can be caught in the middle of its run.
class HeldAppHandle : public orvale_test::FakeAppHandle {
 public:
  using FakeAppHandle::FakeAppHandle;

  void emit(const std::string& event, const json& payload) const override {
    FakeAppHandle::emit(event, payload);
    // call_once makes only the first event block, whichever thread emits it. It signals reached_
    // so the test knows the command is mid-run, then waits for release. Later events pass straight
    // through.
    std::call_once(first_, [this] {
      reached_.set_value();
      // Bounded, so a command that holds the caller fails the test instead of hanging it.
      (void)released_.wait_for(60s);
    });
  }

  bool reached() const { return reached_future_.wait_for(60s) == std::future_status::ready; }
  void release() { release_.set_value(); }

 private:
  // These are mutable because emit is const.
  mutable std::once_flag first_;
  mutable std::promise<void> reached_;
  // A promise hands out its future only once, so both futures are taken at construction.
  std::future<void> reached_future_ = reached_.get_future();
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

bool answered(const std::future<Result<json>>& f) {
  // A zero-length wait, true only if the answer has already come.
  return f.wait_for(0s) == std::future_status::ready;
}

TEST(Dispatcher, NamesMatchExactly) {
  orvale_test::TempDir tmp;
  orvale_test::FakeAppHandle app(tmp.path());
  // Each name differs from get_config only by case or a trailing space, or is unknown; none is
  // dispatched.
  for (const char* name : {"Get_config", "get_config ", "GET_CONFIG", "nope"}) {
    EXPECT_FALSE(call(app, name, json::object()).has_value()) << name;
  }
  // The not-found text keeps the name as given, trailing space included.
  EXPECT_EQ(orvale_app_lib::shell::command_not_found("get_config "),
            "Command get_config  not found");
  EXPECT_TRUE(call(app, "get_config", json::object()).has_value());
}

TEST(Dispatcher, ArgumentRefusals) {
  orvale_test::TempDir tmp;
  orvale_test::FakeAppHandle app(tmp.path());
  struct Case {
    const char* cmd;
    json args;
    // Only a prefix is compared, so a case can leave out the tail that the JSON parser writes.
    std::string prefix;
  } cases[] = {
      {"save_config", json::object(),
       "invalid args `config` for command `save_config`: command save_config missing required key "
       "config"},
      {"save_config",
       {{"Config", json::object()}},
       "invalid args `config` for command `save_config`: command save_config missing required key "
       "config"},
      {"save_config",
       {{"config", {{"slskd_port", 70000}}}},
       "invalid args `config` for command `save_config`: "},
      {"save_config", {{"config", "text"}}, "invalid args `config` for command `save_config`: "},
      {"save_config",
       {{"config", {{"download_destination_path", std::string("/m\0x", 4)}}}},
       "invalid args `config` for command `save_config`: invalid value: string \"/m\\u0000x\", "
       "expected a path without NUL characters at key `download_destination_path`"},
  };
  // The cases are: no config key, a key that differs only in case (also reported missing), a port
  // of 70000, a string where an object belongs, and a path with a NUL byte.
  for (const auto& c : cases) {
    auto r = call(app, c.cmd, c.args);
    ASSERT_TRUE(r.has_value());
    ASSERT_FALSE(r->ok()) << c.args.dump();
    EXPECT_EQ(r->error().message.substr(0, c.prefix.size()), c.prefix) << r->error().message;
  }
  // None of the refusals wrote a config file.
  EXPECT_FALSE(std::filesystem::exists(tmp / "config.json"));
}

TEST(Dispatcher, SaveThenGetRoundTripsAndExtraKeysAreIgnored) {
  orvale_test::TempDir tmp;
  orvale_test::FakeAppHandle app(tmp / "cfg");
  // Unknown arguments are ignored, and reading before any save gives defaults without creating the
  // config folder.
  auto first = call(app, "get_config", {{"app", 1}, {"slskd_state", 2}});
  ASSERT_TRUE(first && first->ok());
  EXPECT_EQ((**first)["slskd_port"], 5030);
  EXPECT_FALSE(std::filesystem::exists(tmp / "cfg"));

  auto saved =
      call(app, "save_config", {{"config", {{"music_library_path", "/m"}}}, {"extra", true}});
  ASSERT_TRUE(saved && saved->ok());
  // save_config answers null.
  EXPECT_TRUE((**saved).is_null());
  auto again = call(app, "get_config", json::object());
  ASSERT_TRUE(again && again->ok());
  EXPECT_EQ((**again)["music_library_path"], "/m");
  // sort_alphabetically was never saved, yet it reads back true.
  EXPECT_EQ((**again)["sort_alphabetically"], true);
  // ordered_json keeps key order, so this pins music_library_path as the answer's first key.
  EXPECT_EQ((**again).dump().substr(0, 23), "{\"music_library_path\":\"");
}

TEST(Dispatcher, FailingCommandAnswersItsMessage) {
  orvale_test::FakeAppHandle app;
  app.config_dir_fails = true;
  auto r = call(app, "get_config", json::object());
  ASSERT_TRUE(r && !r->ok());
  // The error from the config folder lookup is the command's answer.
  EXPECT_EQ(r->error().message, "unknown path");
}

TEST(Dispatcher, PickersAnswerFromTasks) {
  orvale_test::FakeAppHandle app;
  auto cancelled = call(app, "pick_serato_folder", json::object());
  ASSERT_TRUE(cancelled && cancelled->ok());
  // With nothing picked, the command answers null.
  EXPECT_TRUE((**cancelled).is_null());
  app.next_pick = "/home/dj/Música";
  auto picked = call(app, "pick_music_folder", json::object());
  ASSERT_TRUE(picked && picked->ok());
  EXPECT_EQ(**picked, "/home/dj/Música");
  // These are the titles of the dialogs opened, in order.
  EXPECT_EQ(app.picker_titles(),
            (std::vector<std::string>{"Selecionar pasta _Serato_", "Selecionar pasta de músicas"}));
  // A dialog that goes away without an answer (its callback dropped uncalled)
  // is a cancel.
  app.drop_pick = true;
  auto dropped = call(app, "pick_download_folder", json::object());
  ASSERT_TRUE(dropped && dropped->ok());
  EXPECT_TRUE((**dropped).is_null());
}

TEST(Dispatcher, PickersOpenOnTheirSettingsFolder) {
  orvale_test::TempDir dir;
  orvale_test::FakeAppHandle app(dir / "cfg");
  json config = {{"music_library_path", "/drive/Música"},
                 {"download_destination_path", "/d"},
                 {"soulseek_share_path", "/s"}};
  auto saved = call(app, "save_config", {{"config", config}});
  ASSERT_TRUE(saved && saved->ok());
  for (const char* cmd : {"pick_music_folder", "pick_serato_folder", "pick_download_folder",
                          "pick_shared_folder", "pick_duplicates_folder"})
    ASSERT_TRUE(call(app, cmd, json::object()));
  // With no Serato folder set, Serato's opens beside the music; duplicates
  // have no setting of their own and are sought in the music folder.
  EXPECT_EQ(app.picker_starts(), (std::vector<std::optional<std::string>>{
                                     "/drive/Música", "/drive", "/d", "/s", "/drive/Música"}));

  // A Serato folder that is set is used as it is (starts[5]). After it is erased, the music folder
  // with a trailing slash still gives /drive (starts[6]).
  config["serato_library_path"] = "/other/_Serato_";
  config["music_library_path"] = "/drive/Música/";
  saved = call(app, "save_config", {{"config", config}});
  ASSERT_TRUE(saved && saved->ok());
  ASSERT_TRUE(call(app, "pick_serato_folder", json::object()));
  config.erase("serato_library_path");
  saved = call(app, "save_config", {{"config", config}});
  ASSERT_TRUE(saved && saved->ok());
  ASSERT_TRUE(call(app, "pick_serato_folder", json::object()));
  const auto starts = app.picker_starts();
  EXPECT_EQ(starts[5], "/other/_Serato_");
  EXPECT_EQ(starts[6], "/drive");
}

TEST(Dispatcher, LongFileWorkRunsOffTheCallerOneAtATimeInOrder) {
  SyncFixture f;
  f.example();
  HeldAppHandle app(f.dir / "cfg");
  const json request = {{"request",
                         {{"music_library_path", f.music.string()},
                          {"serato_library_path", f.serato.string()},
                          {"sort_alphabetically", true}}}};

  // run_sync stops at its first event inside HeldAppHandle::emit.
  auto sync = start(app, "run_sync", request);
  ASSERT_TRUE(sync);
  // The sync is held at its first event, and the caller is free meanwhile.
  ASSERT_TRUE(app.reached());
  EXPECT_FALSE(answered(*sync));
  // get_config answers while the sync is held, so it does not wait behind file work.
  auto config = call(app, "get_config", json::object());
  ASSERT_TRUE(config && config->ok());
  auto preview = start(app, "preview_sync", request);
  auto deletion = start(app, "delete_duplicate_tracks", {{"paths", json::array()}});
  ASSERT_TRUE(preview && deletion);
  // preview_sync and delete_duplicate_tracks wait behind the held sync.
  EXPECT_FALSE(answered(*preview));
  EXPECT_FALSE(answered(*deletion));

  app.release();
  const auto summary = sync->get();
  ASSERT_TRUE(summary.ok()) << summary.error().message;
  EXPECT_EQ((*summary)["created"], 3);
  // After release, the sync finishes with three crates created and three events emitted.
  EXPECT_EQ(app.events().size(), 3u);
  // The preview waited for the whole sync: it finds every crate written.
  const auto plan = preview->get();
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  ASSERT_EQ((*plan)["changes"].size(), 3u);
  // The preview ran after the sync, so each of the three crates is unchanged.
  for (const auto& change : (*plan)["changes"]) EXPECT_EQ(change["kind"], "unchanged");
  // An empty list of paths answers an empty array.
  EXPECT_EQ(deletion->get().value(), json::array());
}

}  // namespace
