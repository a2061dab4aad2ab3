#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace orvale_app_lib::shell {

// Runs jobs on the runtime's blocking pool one at a time, in the order they
// were posted; no two of its jobs ever overlap.
class SerialQueue {
 public:
  void post(std::function<void()> job);

 private:
  void drain();

  std::mutex mu_;
  std::deque<std::function<void()>> jobs_;
  bool draining_ = false;
};

}  // namespace orvale_app_lib::shell
