/*
 * Counts running finishing steps and stops them: begin() refuses once stopped, otherwise raises
 * the count, and its Running lowers it on destruction, waking stop_and_wait at zero.
 */
#include "download/finishing/finishing_control.h"

namespace orvale_app_lib::download {

FinishingControl& FinishingControl::process() {
  // Never destroyed: blocking tasks may still use it while the process ends.
  static auto* control = new FinishingControl;
  return *control;
}

FinishingControl::Running::~Running() {
  // A moved-from Running holds null, so each begin() is counted down once.
  if (!control_) return;
  std::lock_guard lock(control_->mu_);
  if (--control_->running_ == 0) control_->ended_.notify_all();
}

std::optional<FinishingControl::Running> FinishingControl::begin() {
  std::lock_guard lock(mu_);
  if (stopped_) return std::nullopt;
  ++running_;
  return Running(*this);
}

bool FinishingControl::stop_and_wait(std::chrono::milliseconds bound) {
  std::unique_lock lock(mu_);
  // Set under mu_: a begin() either counted before it and is waited for, or sees it and refuses.
  stopped_ = true;
  return ended_.wait_for(lock, bound, [this] { return running_ == 0; });
}

std::size_t FinishingControl::running() const {
  std::lock_guard lock(mu_);
  return running_;
}

void FinishingControl::keep_records_in(std::filesystem::path folder) {
  std::lock_guard lock(mu_);
  records_ = std::move(folder);
}

std::filesystem::path FinishingControl::records_folder() const {
  std::lock_guard lock(mu_);
  return records_;
}

}  // namespace orvale_app_lib::download
