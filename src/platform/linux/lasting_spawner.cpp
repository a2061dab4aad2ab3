#include "platform/linux/lasting_spawner.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace orvale_app_lib::platform {

namespace {

// One thread, started on first use and never ended, that runs the forks.
class LastingThread {
 public:
  static LastingThread& get() {
    // Leaked on purpose: the thread outlives every static destructor.
    static LastingThread* lasting = new LastingThread();
    return *lasting;
  }

  void run(std::function<void()> job) {
    std::packaged_task<void()> task(std::move(job));
    auto done = task.get_future();
    {
      std::lock_guard lock(mu_);
      jobs_.push_back(std::move(task));
    }
    cv_.notify_one();
    done.get();
  }

 private:
  LastingThread() {
    std::thread([this] { work(); }).detach();
  }

  [[noreturn]] void work() {
    for (;;) {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return !jobs_.empty(); });
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::packaged_task<void()>> jobs_;
};

struct ChildSetup {
  pid_t parent;
  bool own_group;
};

// Runs in the child between fork and exec: only async-signal-safe calls.
void end_with_parent(gpointer data) {
  const auto* setup = static_cast<const ChildSetup*>(data);
  if (setup->own_group) ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program may have ended before the signal was asked for.
  if (::getppid() != setup->parent) ::_exit(127);
}

}  // namespace

GSubprocess* spawn_ending_with_program(GSubprocessLauncher* launcher, const char* const* argv,
                                       bool own_group, GError** error) {
  ChildSetup setup{::getpid(), own_group};
  g_subprocess_launcher_set_child_setup(launcher, end_with_parent, &setup, nullptr);
  GSubprocess* process = nullptr;
  try {
    LastingThread::get().run(
        [&] { process = g_subprocess_launcher_spawnv(launcher, argv, error); });
  } catch (const std::system_error& e) {
    g_set_error_literal(error, G_SPAWN_ERROR, G_SPAWN_ERROR_FAILED, e.what());
  }
  g_subprocess_launcher_set_child_setup(launcher, nullptr, nullptr, nullptr);
  return process;
}

}  // namespace orvale_app_lib::platform
