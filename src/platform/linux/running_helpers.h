#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace orvale_app_lib::platform {

// The programs the helper runner follows, by the process group each leads,
// so that the program's end can end them all before it removes the folders
// they write into.
class RunningHelpers {
 public:
  static RunningHelpers& process();

  // A place for a program about to start; nothing once the end has begun.
  std::optional<std::uint64_t> admit();
  // The program has started as `pid`; ended at once if the end has begun.
  void started(std::uint64_t id, pid_t pid);
  // It has ended and been reaped, or never started.
  void ended(std::uint64_t id);
  // No program starts after this; those running are killed with their groups
  // and waited for, at most `bound`. True when none is left.
  bool end_all(std::chrono::milliseconds bound);

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool ending_ = false;
  std::uint64_t next_ = 0;
  std::map<std::uint64_t, pid_t> running_;  // 0 until started
};

}  // namespace orvale_app_lib::platform
