#include "shell/serial_queue.h"

#include "shell/async_runtime.h"

namespace orvale_app_lib::shell {

void SerialQueue::post(std::function<void()> job) {
  std::unique_lock lock(mu_);
  jobs_.push_back(std::move(job));
  if (draining_) return;
  draining_ = true;
  lock.unlock();
  async_runtime::Runtime::get().submit_blocking([this] { drain(); });
}

// One worker takes the jobs in turn until none is left, so a job waits in
// the queue rather than on a lock in a thread of its own.
void SerialQueue::drain() {
  for (;;) {
    std::unique_lock lock(mu_);
    if (jobs_.empty()) {
      draining_ = false;
      return;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A failing job must not stop the ones behind it.
    }
  }
}

}  // namespace orvale_app_lib::shell
