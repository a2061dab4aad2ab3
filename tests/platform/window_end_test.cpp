#include <gtest/gtest.h>

#include "platform/linux/gtk_desktop_app.h"

namespace pl = orvale_app_lib::platform;

namespace {

orvale_app_lib::context::AppContext context() {
  orvale_app_lib::context::AppContext ctx;
  ctx.window.label = "main";
  ctx.window.title = "Orvale";
  ctx.window.width = 200;
  ctx.window.height = 150;
  return ctx;
}

struct Turn {
  pl::GtkDesktopApp* app;
  int steps = 0;
};

}  // namespace

// The window closes in the same main-loop turn as a paced delivery of
// events and an answer: both come after the view is gone and are dropped.
TEST(WindowEnd, WhatComesInTheTurnOfTheCloseIsDropped) {
  // The window needs a display: tools/with-session.sh --x11 gives one.
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
  pl::GtkDesktopApp app(
      context(), {}, [](auto, const auto&) { return false; }, false, std::chrono::milliseconds(0));
  bool listened = false;
  app.handle_message_from("orvale://localhost/index.html",
                          R"({"cmd":"plugin:event|listen","args":{"event":"e"}})",
                          [&](auto result) { listened = result.ok(); });
  ASSERT_TRUE(listened);

  Turn turn{&app};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* turn = static_cast<Turn*>(data);
        // Two sources due in one later turn: the close first, then the pacer's.
        g_timeout_add(
            0,
            [](gpointer data) -> gboolean {
              auto* turn = static_cast<Turn*>(data);
              GList* windows = gtk_window_list_toplevels();
              for (GList* w = windows; w; w = w->next) gtk_widget_destroy(GTK_WIDGET(w->data));
              g_list_free(windows);
              turn->app->deliver_answer(1, R"({"ok":true,"value":null})");
              ++turn->steps;
              return G_SOURCE_REMOVE;
            },
            turn);
        turn->app->emit("e", 1);
        ++turn->steps;
        return G_SOURCE_REMOVE;
      },
      &turn, nullptr);
  EXPECT_EQ(app.run(nullptr), 0);
  EXPECT_EQ(turn.steps, 2);
  // The loop has ended; a late delivery still finds no view.
  app.emit("e", 2);
  app.flush_events();
}
