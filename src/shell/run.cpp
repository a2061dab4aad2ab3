/*
 * Starts the application. It registers the shell's plugins, shared states and command dispatcher,
 * then builds the application context on a thread of its own with a set stack size. It builds the
 * app, starts clearing what an earlier run left behind, and runs the event loop, handing each run
 * event to on_run_event. Every start-up failure prints one line to standard error and ends the
 * process with status 101; otherwise the loop's status ends it.
 */
#include "shell/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "account/account_state.h"
#include "download/finishing/finishing_control.h"
#include "download/leftovers.h"
#include "download/slskd/slskd_state.h"
#include "shell/async_runtime.h"
#include "shell/command_dispatcher.h"
#include "shell/process_end.h"
#include "shell/run_event.h"

namespace orvale_app_lib {

namespace {

constexpr std::size_t kContextStack = 0x800000;

struct ContextJob {
  context::AssetTable assets;
  std::optional<context::AppContext> result;
};

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->result = context::inner(job->assets);
  } catch (...) {
    job->result.reset();
  }
  return nullptr;
}

context::AppContext generate_context_on_big_stack() {
  ContextJob job{context::embedded_assets(), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  // job lives in this frame, and the join below keeps it alive for the whole of the thread's use.
  // pthread_create returns its error number instead of setting errno.
  int rc = pthread_create(&thread, &attr, build_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    shell::end_process(101);
  }
  pthread_setname_np(thread, "gen-context");
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::fprintf(stderr, "the generated application context failed during its creation\n");
    shell::end_process(101);
  }
  return std::move(*job.result);
}

// Temporary MP3 files are noted in the program's own folder, and what a run
// that was killed left behind is removed, away from the start-up path.
void look_after_leftovers(const shell::AppHandle& app) {
  auto config_dir = app.app_config_dir();
  // Without a configuration folder nothing is recorded or removed.
  if (!config_dir) return;
  const auto records = *config_dir / "partial-files";
  download::FinishingControl::process().keep_records_in(records);
  // The removal runs on the blocking pool and its handle is dropped, so start-up does not wait for
  // it.
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  (void)async_runtime::spawn_blocking(
      [records, temp] { download::remove_leftovers(records, temp); });
}

}  // namespace

void run(int argc, char** argv) {
  platform::DesktopShellBuilder builder(argc, argv);
  builder.plugin_url_opener();
  builder.plugin_dialog();
  builder.plugin_helper_runner();
  builder.manage(std::make_shared<download::slskd::SlskdState>());
  builder.manage(std::make_shared<account::AccountState>());
  builder.invoke_handler(shell::command_dispatcher);
  auto context = generate_context_on_big_stack();
  auto app = builder.build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "error while building the application: %s\n", app.error().message.c_str());
    shell::end_process(101);
  }
  look_after_leftovers(**app);
  int status = (*app)->run([](const shell::AppHandle& handle, platform::RunEvent event) {
    on_run_event(handle, event);
  });
  shell::end_process(status);
}

}  // namespace orvale_app_lib
