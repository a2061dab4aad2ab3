#include "platform/linux/running_helpers.h"

#include <signal.h>

namespace orvale_app_lib::platform {

RunningHelpers& RunningHelpers::process() {
  // Never destroyed: followers may still report while the process ends.
  static auto* helpers = new RunningHelpers;
  return *helpers;
}

std::optional<std::uint64_t> RunningHelpers::admit() {
  std::lock_guard lock(mu_);
  if (ending_) return std::nullopt;
  running_.emplace(++next_, 0);
  return next_;
}

void RunningHelpers::started(std::uint64_t id, pid_t pid) {
  std::lock_guard lock(mu_);
  const auto it = running_.find(id);
  if (it == running_.end()) return;
  it->second = pid;
  if (ending_ && pid > 0) ::kill(-pid, SIGKILL);
}

void RunningHelpers::ended(std::uint64_t id) {
  std::lock_guard lock(mu_);
  running_.erase(id);
  changed_.notify_all();
}

bool RunningHelpers::end_all(std::chrono::milliseconds bound) {
  std::unique_lock lock(mu_);
  ending_ = true;
  // Each leads its own group: what it started goes with it. A program leaves
  // the list right after it is reaped, so the ids here are still theirs.
  for (const auto& [id, pid] : running_)
    if (pid > 0) ::kill(-pid, SIGKILL);
  return changed_.wait_for(lock, bound, [this] { return running_.empty(); });
}

}  // namespace orvale_app_lib::platform
