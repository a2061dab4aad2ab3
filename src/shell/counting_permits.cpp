/*
 * Counts free permits under a mutex, and acquire blocks until one is free.
 */
#include "shell/counting_permits.h"

namespace orvale_app_lib::shell {

void CountingPermits::acquire() {
  std::unique_lock lock(mu_);
  freed_.wait(lock, [this] { return free_ > 0; });
  --free_;
}

void CountingPermits::release() {
  {
    std::lock_guard lock(mu_);
    ++free_;
  }
  // Notified after the lock is released.
  freed_.notify_one();
}

}  // namespace orvale_app_lib::shell
