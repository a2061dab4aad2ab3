#include "shell/run_event.h"

#include "download/finishing/finishing_control.h"
#include "download/own_temp_folders.h"
#include "download/slskd/slskd_state.h"
#include "platform/helper_process.h"
#include "shell/async_runtime.h"
#include "sync/sync_control.h"

namespace orvale_app_lib {

void on_run_event(const shell::AppHandle& app, platform::RunEvent event,
                  std::chrono::milliseconds finishing_wait, std::chrono::milliseconds helper_wait,
                  std::chrono::milliseconds sync_wait) {
  if (event != platform::RunEvent::exit && event != platform::RunEvent::window_close_requested)
    return;
  // The process ends right after: a sync cut short between crates would
  // leave crates on the drive that the state files do not call its own.
  (void)sync::engine::SyncControl::process().stop_and_wait(sync_wait);
  (void)download::FinishingControl::process().stop_and_wait(finishing_wait);
  if (auto state = app.states().get<download::slskd::SlskdState>())
    (void)async_runtime::spawn([state] { state->stop(); }).join();
  // The temporary folders go once nothing writes into them any more.
  (void)platform::end_running_helpers(helper_wait);
  download::OwnTempFolders::process().remove_all();
}

}  // namespace orvale_app_lib
