#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "error/result.h"
#include "fs/unique_fd.h"

namespace orvale_app_lib::serato {

// How long a command waits for another program's hold on the same Serato
// folder to end before it gives up with a reason. The commands that take it
// run off the window's loop, so waiting freezes nothing.
struct LockWait {
  std::chrono::milliseconds bound{std::chrono::minutes(2)};
  std::chrono::milliseconds step{50};
  // Called once, when the first try finds the folder held by another.
  std::function<void()> on_busy;
};

enum class LockUse {
  read,   // a preview: any number at once, none while one writes
  write,  // a sync or a crate edit: alone
};

// A hold on a Serato folder's crates and state files, so that two programs
// never read and write them in between each other: a sync saving the
// references it read before another window added one would lose it. The
// lock is on the Serato folder itself, so nothing is written to take it.
class StateLock {
 public:
  // Waits at most `wait.bound`. A folder that is not there is not held (the
  // command's own checks say so); a drive that keeps no locks is not held
  // either, and the one window per session is what guards it then.
  static Result<StateLock> take(const std::filesystem::path& serato_dir, LockUse use,
                                const LockWait& wait = {});

  bool held() const { return folder_.get() >= 0; }

 private:
  explicit StateLock(fs::UniqueFd folder) : folder_(std::move(folder)) {}
  fs::UniqueFd folder_;
};

}  // namespace orvale_app_lib::serato
