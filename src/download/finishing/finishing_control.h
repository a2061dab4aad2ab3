#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>

namespace orvale_app_lib::download {

// What the program's exit needs of the finishing steps in flight: a flag
// that makes them give up (removing their temporary files), a count to wait
// on, and the folder where each step records its temporary file, so that one
// a killed program left behind can be found and removed later.
class FinishingControl {
 public:
  // The program's own.
  static FinishingControl& process();

  FinishingControl() = default;
  FinishingControl(const FinishingControl&) = delete;
  FinishingControl& operator=(const FinishingControl&) = delete;

  // Held by a step for as long as it runs.
  class Running {
   public:
    explicit Running(FinishingControl& control) : control_(&control) {}
    Running(Running&& other) noexcept : control_(other.control_) { other.control_ = nullptr; }
    Running& operator=(Running&&) = delete;
    ~Running();

   private:
    FinishingControl* control_;
  };

  // Nothing once stopped: no step starts after that.
  std::optional<Running> begin();
  const std::atomic<bool>& stop_flag() const { return stopped_; }
  // Asks the running steps to give up and waits until they have ended, at
  // most `bound`; true when none is left.
  bool stop_and_wait(std::chrono::milliseconds bound);
  std::size_t running() const;

  // Empty (the default): temporary files are not recorded.
  void keep_records_in(std::filesystem::path folder);
  std::filesystem::path records_folder() const;

 private:
  std::atomic<bool> stopped_{false};
  mutable std::mutex mu_;
  std::condition_variable ended_;
  std::size_t running_ = 0;
  std::filesystem::path records_;
};

}  // namespace orvale_app_lib::download
