#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace orvale_app_lib::sync::engine {

// What the program's end needs of a sync being applied: a flag that makes it
// stop before its next crate and save the state files for what it has
// written, and a count to wait on. A window closed mid-sync would otherwise
// leave crates on the drive that no record calls the program's own.
class SyncControl {
 public:
  // The program's own.
  static SyncControl& process();

  SyncControl() = default;
  SyncControl(const SyncControl&) = delete;
  SyncControl& operator=(const SyncControl&) = delete;

  // Held by an apply step for as long as it runs.
  class Running {
   public:
    explicit Running(SyncControl& control) : control_(&control) {}
    Running(Running&& other) noexcept : control_(other.control_) { other.control_ = nullptr; }
    Running& operator=(Running&&) = delete;
    ~Running();

   private:
    SyncControl* control_;
  };

  // Nothing once stopped: no apply step starts after that.
  std::optional<Running> begin();
  bool stop_requested() const { return stopped_.load(std::memory_order_relaxed); }
  // Asks the running apply steps to stop at their next crate and waits until
  // they have saved and ended, at most `bound`; true when none is left.
  bool stop_and_wait(std::chrono::milliseconds bound);

 private:
  std::atomic<bool> stopped_{false};
  std::mutex mu_;
  std::condition_variable ended_;
  std::size_t running_ = 0;
};

}  // namespace orvale_app_lib::sync::engine
