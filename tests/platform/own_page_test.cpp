#include <gtest/gtest.h>

#include "platform/linux/gtk_desktop_app.h"
#include "platform/linux/page_guard.h"

namespace pl = orvale_app_lib::platform;
using json = nlohmann::ordered_json;

namespace {

struct Answer {
  bool ok = false;
  std::string error;
};

// The shell without its window, with a command handler that records what ran.
struct Bridge {
  std::vector<std::string> ran;
  pl::GtkDesktopApp app;

  // ran is declared before app, so it already exists when app is built with a handler that
  // captures this. The handler ignores its second argument.
  Bridge()
      : app(
            context(), {}, [this](auto inv, const auto&) { return run(std::move(inv)); }, false) {}

  static orvale_app_lib::context::AppContext context() {
    orvale_app_lib::context::AppContext ctx;
    ctx.window.label = "main";
    return ctx;
  }
  bool run(orvale_app_lib::shell::Invocation inv) {
    ran.push_back(inv.cmd);
    inv.respond(json(nullptr));
    return true;
  }
  Answer post(const char* page_uri, const json& message) {
    Answer answer;
    // answer is captured by reference. If the callback does not run, post returns the default
    // Answer: ok false and an empty error.
    app.handle_message_from(page_uri, message.dump().c_str(), [&](auto result) {
      answer.ok = result.ok();
      if (!result) answer.error = result.error().message;
    });
    return answer;
  }
};

}  // namespace

// These are rejected: other schemes, a blob URL wrapping the origin, a host with a suffix, a
// userinfo part, another host, the origin without its trailing slash, an empty string and null.
TEST(OwnPage, OnlyTheEmbeddedOriginIsOurs) {
  for (const char* ours : {"orvale://localhost/", "orvale://localhost/index.html",
                           "orvale://localhost/assets/x.svg#a?b"})
    EXPECT_TRUE(pl::is_own_page(ours)) << ours;
  for (const char* other :
       {"http://localhost/", "https://127.0.0.1/index.html", "file:///tmp/dropped.html",
        "data:text/html,<p>x</p>", "about:blank", "blob:orvale://localhost/1",
        "orvale-resource://localhost/%2Ftmp%2Fa.html", "orvale://localhost.evil.example/",
        "orvale://localhost@evil.example/", "orvale://evil/", "orvale://localhost", ""})
    EXPECT_FALSE(pl::is_own_page(other)) << other;
  EXPECT_FALSE(pl::is_own_page(nullptr));
}

// A shell command and the event-listen plugin command get the same form of refusal from each
// foreign page, and so does a null page URI. A refused command never reaches the recording
// handler.
TEST(OwnPage, CommandsFromAnyOtherPageAreRefusedAndRunNothing) {
  Bridge bridge;
  const json save = {{"cmd", "save_config"}, {"args", {{"config", {{"music_library_path", "/"}}}}}};
  const json listen = {{"cmd", "plugin:event|listen"}, {"args", {{"event", "sync-progress"}}}};
  for (const char* page : {"file:///tmp/dropped.html", "http://127.0.0.1:8000/", "about:blank",
                           "data:text/html,x", static_cast<const char*>(nullptr)}) {
    const std::string shown = page ? page : "(no page)";
    Answer a = bridge.post(page, save);
    EXPECT_FALSE(a.ok) << shown;
    EXPECT_EQ(a.error, "save_config not allowed: remote content has no grant") << shown;
    Answer b = bridge.post(page, listen);
    EXPECT_EQ(b.error, "plugin:event|listen not allowed: remote content has no grant") << shown;
  }
  EXPECT_TRUE(bridge.ran.empty());

  // From the own page both commands succeed, but only save_config reaches the handler.
  // plugin:event|listen is answered without it.
  EXPECT_TRUE(bridge.post("orvale://localhost/index.html", save).ok);
  EXPECT_TRUE(bridge.post("orvale://localhost/index.html", listen).ok);
  EXPECT_EQ(bridge.ran, std::vector<std::string>{"save_config"});
}
