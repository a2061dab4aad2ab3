#pragma once

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "error/result.h"

namespace orvale_app_lib::async_runtime {

// Process-wide runtime, created on first use. Tasks may block (HTTP, keychain,
// sleeps), so the pool grows instead of queueing behind a blocked worker.
class Runtime {
 public:
  static Runtime& get();
  void submit(std::function<void()> job);
  void submit_blocking(std::function<void()> job);
  std::size_t threads_started() const;

  struct Pool;

 private:
  Runtime();
  std::unique_ptr<Pool> tasks_;
  std::unique_ptr<Pool> blocking_;
};

// Result of a spawned piece of work: its value, or a failure text when it
// threw or was dropped without running.
template <typename T>
class JoinHandle {
 public:
  explicit JoinHandle(std::future<T> f) : future_(std::move(f)) {}
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&&) noexcept = default;

  Result<T> join() {
    try {
      if constexpr (std::is_void_v<T>) {
        future_.get();
        return {};
      } else {
        return Result<T>(future_.get());
      }
    } catch (const std::future_error&) {
      return AppError("task was cancelled");
    } catch (const std::exception& e) {
      return AppError(std::string("task panicked: ") + e.what());
    } catch (...) {
      return AppError("task panicked");
    }
  }

 private:
  std::future<T> future_;
};

namespace detail {
template <typename F>
auto package(F&& f) {
  using R = std::invoke_result_t<std::decay_t<F>>;
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
  return std::make_pair(task, JoinHandle<R>(task->get_future()));
}
}  // namespace detail

template <typename F>
auto spawn(F&& f) {
  auto [task, handle] = detail::package(std::forward<F>(f));
  Runtime::get().submit([task] { (*task)(); });
  return std::move(handle);
}

template <typename F>
auto spawn_blocking(F&& f) {
  auto [task, handle] = detail::package(std::forward<F>(f));
  Runtime::get().submit_blocking([task] { (*task)(); });
  return std::move(handle);
}

// Writes the one standard-error line of a detached task that threw.
void report_detached_failure(const char* what);

// Fire and forget: the result is dropped; a throw is reported on standard error.
template <typename F>
void spawn_detached(F&& f) {
  Runtime::get().submit([fn = std::forward<F>(f)]() mutable {
    try {
      fn();
    } catch (const std::exception& e) {
      report_detached_failure(e.what());
    } catch (...) {
      report_detached_failure("erro desconhecido");
    }
  });
}

}  // namespace orvale_app_lib::async_runtime
