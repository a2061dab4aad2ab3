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
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "download/slskd/slskd_state.h"
#include "download/youtube/fetch_metadata.h"
#include "platform/linux/gtk_desktop_app.h"
#include "shell/run_event.h"
#include "support/test_support.h"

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

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "slskd" && argc == 4) return connect_daemon(argv[2], std::stoi(argv[3]));
  if (mode == "window" && argc == 4) return run_window(argv[2], std::stoi(argv[3]));
  if (mode == "yt-dlp" && argc == 3) {
    orvale_test::FakeAppHandle app;
    app.executable_dir_ = argv[2];
    (void)orvale_app_lib::download::youtube::fetch_metadata(
        app, "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    for (;;) ::pause();
  }
  std::fprintf(stderr,
               "usage: lifecycle_victim slskd|window <config folder> <port> | yt-dlp <folder>\n");
  return 2;
}
