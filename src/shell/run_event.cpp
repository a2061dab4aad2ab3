#include "shell/run_event.h"

#include "download/finishing/finishing_control.h"
#include "download/slskd/slskd_state.h"
#include "shell/async_runtime.h"

namespace orvale_app_lib {

void on_run_event(const shell::AppHandle& app, platform::RunEvent event,
                  std::chrono::milliseconds finishing_wait) {
  if (event != platform::RunEvent::exit && event != platform::RunEvent::window_close_requested)
    return;
  (void)download::FinishingControl::process().stop_and_wait(finishing_wait);
  auto state = app.states().get<download::slskd::SlskdState>();
  if (!state) return;
  (void)async_runtime::spawn([state] { state->stop(); }).join();
}

}  // namespace orvale_app_lib
