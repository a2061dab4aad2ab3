#include "shell/async_runtime.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace orvale_app_lib::async_runtime {

// A cached pool: an idle worker takes the job, else a new worker is started.
// Idle workers leave after a while so a burst does not pin threads forever.
struct Runtime::Pool {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void()>> jobs;
  std::size_t idle = 0;
  std::size_t started = 0;

  void submit(std::function<void()> job) {
    std::unique_lock lock(mu);
    jobs.push_back(std::move(job));
    if (idle >= jobs.size()) {
      cv.notify_one();
      return;
    }
    ++started;
    lock.unlock();
    std::thread([this] { work(); }).detach();
  }

  void work() {
    std::unique_lock lock(mu);
    for (;;) {
      while (jobs.empty()) {
        ++idle;
        bool woke = cv.wait_for(lock, std::chrono::seconds(30), [this] { return !jobs.empty(); });
        --idle;
        if (!woke) return;
      }
      auto job = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }
};

Runtime::Runtime() : tasks_(std::make_unique<Pool>()), blocking_(std::make_unique<Pool>()) {}

Runtime& Runtime::get() {
  // Leaked on purpose: detached workers may still hold it at exit.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

void Runtime::submit(std::function<void()> job) { tasks_->submit(std::move(job)); }
void Runtime::submit_blocking(std::function<void()> job) { blocking_->submit(std::move(job)); }

void report_detached_failure(const char* what) {
  const std::string line = std::string("Falha numa tarefa em segundo plano: ") + what + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::size_t Runtime::threads_started() const {
  std::lock_guard a(tasks_->mu);
  std::lock_guard b(blocking_->mu);
  return tasks_->started + blocking_->started;
}

}  // namespace orvale_app_lib::async_runtime
