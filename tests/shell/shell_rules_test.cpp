/*
 * Table-driven checks of the shell's gatekeeping: which resource paths are allowed, which service
 * commands each caller may run, how bridge messages are parsed and replies built, and which
 * listeners the event hub reports.
 */
#include <gtest/gtest.h>

#include "shell/bridge_message.h"
#include "shell/event_hub.h"
#include "shell/grant.h"
#include "shell/resource_scope.h"

namespace sh = orvale_app_lib::shell;
using json = nlohmann::ordered_json;

TEST(ResourceScope, RefusesEveryDotComponent) {
  struct Case {
    const char* path;
    bool allowed;
  } cases[] = {
      {"/home/dj/Music/a.mp3", true},
      {"/home/dj/Música/x y.mp3", true},
      {"/home/dj/a.b/c.mp3", true},
      {"/home/dj/.cache/a.mp3", false},
      {"/home/dj/Music/.a.mp3", false},
      {"/home/dj/../etc/passwd", false},
      {"/home/./dj/a.mp3", false},
      {"relative/a.mp3", false},
      {"", false},
  };
  // Any component that starts with a dot is refused, and so are "." and "..". Relative and empty
  // paths are refused too. A dot inside a name, as in "a.b", is allowed.
  for (const auto& c : cases) EXPECT_EQ(sh::resource_path_allowed(c.path), c.allowed) << c.path;
}

TEST(Grant, AdmitsOnlyMainWindowLocalContentAndScopes) {
  // The second field marks the caller. {"main", false} appears among the refusals below, so the
  // window name alone does not get a command admitted.
  sh::Caller main{"main", true};
  EXPECT_TRUE(sh::admit_service_command(main, "plugin:event|listen", {{"event", "x"}}).ok());
  EXPECT_TRUE(
      sh::admit_service_command(main, "plugin:opener|open_url", {{"url", "https://a.b/c"}}).ok());
  EXPECT_TRUE(
      sh::admit_service_command(main, "plugin:opener|open_url", {{"url", "mailto:a@b.c"}}).ok());
  EXPECT_TRUE(sh::admit_service_command(main, "plugin:shell|execute",
                                        {{"program", "binaries/yt-dlp"}, {"args", {"--version"}}})
                  .ok());

  struct Refusal {
    sh::Caller caller;
    const char* cmd;
    json args;
  } refusals[] = {
      {{"other", true}, "plugin:event|listen", {{"event", "x"}}},
      {{"main", false}, "plugin:event|listen", {{"event", "x"}}},
      {main, "plugin:opener|open_url", {{"url", "ftp://example.com/a"}}},
      {main, "plugin:opener|open_url", {{"url", "file:///etc/passwd"}}},
      {main, "plugin:opener|open_url", json::object()},
      {main, "plugin:shell|execute", {{"program", "/bin/sh"}}},
      {main, "plugin:shell|spawn", {{"program", "binaries/yt-dlp"}}},
      {main, "plugin:shell|kill", json::object()},
      {main, "plugin:opener|open_path", {{"path", "/"}}},
  };
  // Each refusal must fail, and its message must begin with the command name followed by " not
  // allowed: ".
  for (const auto& r : refusals) {
    auto admitted = sh::admit_service_command(r.caller, r.cmd, r.args);
    ASSERT_FALSE(admitted.ok()) << r.cmd << " " << r.args.dump();
    // rfind with start position 0 only matches at the very beginning, so a result of 0 means the
    // message starts with that prefix.
    EXPECT_EQ(admitted.error().message.rfind(std::string(r.cmd) + " not allowed: ", 0), 0u);
  }
}

TEST(BridgeMessage, RefusesMalformedMessages) {
  // In order: not JSON, an array, a bare string, an object without cmd, a non-string cmd, and args
  // that is not an object.
  for (const char* bad : {"not json", "[1,2]", "\"get_config\"", "{}", "{\"cmd\": 3}",
                          "{\"cmd\": \"x\", \"args\": [1]}"}) {
    auto m = sh::parse_bridge_message(bad);
    ASSERT_FALSE(m.ok()) << bad;
    EXPECT_EQ(m.error().message.rfind("invalid bridge message: ", 0), 0u);
  }
  EXPECT_FALSE(sh::parse_bridge_message(nullptr).ok());
  auto ok = sh::parse_bridge_message("{\"cmd\": \"get_config\"}");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->cmd, "get_config");
  // A message without args still yields an object, so commands can read their args without a null
  // check.
  EXPECT_TRUE(ok->args.is_object());
  // An error reply is JSON with its quotes escaped. A string value, as on the next line, is
  // embedded as raw JSON rather than quoted.
  EXPECT_EQ(sh::bridge_reply(orvale_app_lib::AppError("x \"y\"")),
            R"({"ok":false,"error":"x \"y\""})");
  EXPECT_EQ(sh::bridge_reply(std::string(R"({"a":[1,null]})")),
            R"({"ok":true,"value":{"a":[1,null]}})");
}

TEST(EventHub, DeliversToListenersOfThatMoment) {
  sh::EventHub hub;
  auto a = hub.listen("sync-progress");
  auto b = hub.listen("sync-progress");
  hub.listen("other");
  // Listeners are returned in the order they were added, and only for that event name, so the
  // "other" listener is absent.
  EXPECT_EQ(hub.listeners("sync-progress"), (std::vector<std::uint64_t>{a, b}));
  hub.unlisten("sync-progress", a);
  EXPECT_EQ(hub.listeners("sync-progress"), (std::vector<std::uint64_t>{b}));
  hub.unlisten("sync-progress", b);
  EXPECT_TRUE(hub.listeners("sync-progress").empty());
}
