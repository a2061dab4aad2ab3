// Starts the program's children the way the program does, so that a test can
// kill it with SIGKILL and see whether they outlive it.
//   slskd <config folder> <port>  connects a local daemon (the executable at
//                                 <config folder>/bin/slskd) on a thread that
//                                 ends, then prints "daemon <pid>";
//   yt-dlp <folder>               runs the yt-dlp in <folder> for a link's
//                                 metadata.
// Either way it then waits to be killed.
//   window <config folder> <port> connects the daemon in the same way, then
//                                 runs the program's window and run-event
//                                 handling; it prints "daemon <pid>" once
//                                 the window's loop runs and ends as the
//                                 program would.
//   close-mid-sync <music> <serato> <n>
//                                 runs a sync off the main thread, as the
//                                 program's serial commands run, and at its
//                                 n-th crate closes as the window does: the
//                                 run-event handling, then the process's end.
//                                 Prints "closed" in between.
//   single <application id>       runs a window under that id; once its loop
//                                 runs it hides the window and prints
//                                 "hidden", and prints "shown" when the
//                                 window is shown again. A second start under
//                                 the same id in the same session ends at once.
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "commands/sync_commands.h"
#include "download/slskd/slskd_state.h"
#include "download/youtube/fetch_metadata.h"
#include "platform/linux/gtk_desktop_app.h"
#include "shell/process_end.h"
#include "shell/run_event.h"
#include "support/test_support.h"
#include "sync/sync_control.h"

namespace slskd = orvale_app_lib::download::slskd;

namespace {

slskd::SlskdConnectConfig daemon_config(const std::filesystem::path& config_dir, int port) {
  slskd::SlskdConnectConfig config;
  config.host = "127.0.0.1";
  config.port = static_cast<std::uint16_t>(port);
  config.username = "ana_dj";
  config.password = "senha";
  config.api_key = "0f3c7d1e-4b2a-4c8e-9d6f-1a2b3c4d5e6f";
  config.app_dir = config_dir / "slskd" / "data";
  config.downloads_dir = config_dir / "slskd" / "downloads";
  config.incomplete_dir = config_dir / "slskd" / "incomplete";
  return config;
}

int connect_daemon(const std::filesystem::path& config_dir, int port) {
  orvale_test::FakeAppHandle app(config_dir);
  const auto config = daemon_config(config_dir, port);
  static slskd::SlskdState state;
  std::string error;
  std::thread([&] {
    if (auto r = state.connect(app, config, nullptr); !r) error = r.error().message;
  }).join();
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("daemon %d\n", state.daemon_pid().value_or(-1));
  std::fflush(stdout);
  for (;;) ::pause();
}

int run_window(const std::filesystem::path& config_dir, int port) {
  namespace pl = orvale_app_lib::platform;
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no display\n");
    return 3;
  }
  auto state = std::make_shared<slskd::SlskdState>();
  orvale_test::FakeAppHandle handle(config_dir);
  if (auto r = state->connect(handle, daemon_config(config_dir, port), nullptr); !r) {
    std::fprintf(stderr, "%s\n", r.error().message.c_str());
    return 1;
  }
  orvale_app_lib::context::AppContext ctx;
  ctx.window.label = "main";
  ctx.window.title = "Orvale";
  ctx.window.width = 200;
  ctx.window.height = 150;
  pl::GtkDesktopApp app(
      std::move(ctx), {}, [](auto, const auto&) { return false; }, false);
  app.states().manage(state);
  const int pid = state->daemon_pid().value_or(-1);
  g_idle_add(
      [](gpointer pid) -> gboolean {
        std::printf("daemon %d\n", GPOINTER_TO_INT(pid));
        std::fflush(stdout);
        return G_SOURCE_REMOVE;
      },
      GINT_TO_POINTER(pid));
  return app.run([](const orvale_app_lib::shell::AppHandle& h, pl::RunEvent event) {
    orvale_app_lib::on_run_event(h, event);
  });
}

// Pauses the sync at its n-th crate until the close has asked it to stop, so
// the close lands in the middle of the run, never after its end.
class ClosingApp : public orvale_test::FakeAppHandle {
 public:
  explicit ClosingApp(int at) : at_(at) {}
  void emit(const std::string& event, const nlohmann::ordered_json& payload) const override {
    if (event != "sync-progress" || payload.value("current", 0) != at_) return;
    {
      std::lock_guard lock(mu_);
      reached_ = true;
    }
    reached_changed_.notify_all();
    while (!orvale_app_lib::sync::engine::SyncControl::process().stop_requested())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void wait_reached() const {
    std::unique_lock lock(mu_);
    reached_changed_.wait(lock, [this] { return reached_; });
  }

 private:
  int at_;
  mutable std::mutex mu_;
  mutable std::condition_variable reached_changed_;
  mutable bool reached_ = false;
};

int close_mid_sync(const std::string& music, const std::string& serato, int at) {
  static ClosingApp app(at);
  std::thread([music, serato] {
    const auto summary = orvale_app_lib::commands::run_sync(app, {music, serato, false});
    if (summary) std::printf("finished\n");
    std::fflush(stdout);
  }).detach();
  app.wait_reached();
  orvale_app_lib::on_run_event(app, orvale_app_lib::platform::RunEvent::window_close_requested);
  std::printf("closed\n");
  orvale_app_lib::shell::end_process(0);
}

int run_single(const std::string& id) {
  namespace pl = orvale_app_lib::platform;
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no display\n");
    return 3;
  }
  orvale_app_lib::context::AppContext ctx;
  ctx.identifier = id;
  ctx.window.label = "main";
  ctx.window.title = "Orvale";
  ctx.window.width = 200;
  ctx.window.height = 150;
  pl::GtkDesktopApp app(
      std::move(ctx), {}, [](auto, const auto&) { return false; }, false);
  g_idle_add(
      [](gpointer) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
          if (!gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
          gtk_widget_hide(GTK_WIDGET(w->data));
          g_signal_connect(w->data, "show", G_CALLBACK(+[](GtkWidget*, gpointer) {
                             std::printf("shown\n");
                             std::fflush(stdout);
                           }),
                           nullptr);
        }
        g_list_free(windows);
        std::printf("hidden\n");
        std::fflush(stdout);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  return app.run([](const orvale_app_lib::shell::AppHandle& h, pl::RunEvent event) {
    orvale_app_lib::on_run_event(h, event);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "slskd" && argc == 4) return connect_daemon(argv[2], std::stoi(argv[3]));
  if (mode == "window" && argc == 4) return run_window(argv[2], std::stoi(argv[3]));
  if (mode == "close-mid-sync" && argc == 5)
    return close_mid_sync(argv[2], argv[3], std::stoi(argv[4]));
  if (mode == "single" && argc == 3) return run_single(argv[2]);
  if (mode == "yt-dlp" && argc == 3) {
    orvale_test::FakeAppHandle app;
    app.executable_dir_ = argv[2];
    (void)orvale_app_lib::download::youtube::fetch_metadata(
        app, "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    for (;;) ::pause();
  }
  std::fprintf(stderr,
               "usage: lifecycle_victim slskd|window <config folder> <port> | yt-dlp <folder> | "
               "close-mid-sync <music> <serato> <n> | single <application id>\n");
  return 2;
}
