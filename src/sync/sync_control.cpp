#include "sync/sync_control.h"

namespace orvale_app_lib::sync::engine {

SyncControl& SyncControl::process() {
  // Never destroyed: the apply step may still use it while the process ends.
  static auto* control = new SyncControl;
  return *control;
}

SyncControl::Running::~Running() {
  if (!control_) return;
  std::lock_guard lock(control_->mu_);
  if (--control_->running_ == 0) control_->ended_.notify_all();
}

std::optional<SyncControl::Running> SyncControl::begin() {
  std::lock_guard lock(mu_);
  if (stopped_) return std::nullopt;
  ++running_;
  return Running(*this);
}

bool SyncControl::stop_and_wait(std::chrono::milliseconds bound) {
  std::unique_lock lock(mu_);
  stopped_ = true;
  return ended_.wait_for(lock, bound, [this] { return running_ == 0; });
}

}  // namespace orvale_app_lib::sync::engine
