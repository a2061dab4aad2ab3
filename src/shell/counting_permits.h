#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>

namespace orvale_app_lib::shell {

// A counting semaphore on a mutex and a condition variable. libstdc++ 12's
// std::counting_semaphore can leave a waiter asleep while permits are free
// when two releases come together (GCC bug 98033); here every release wakes
// a waiter.
class CountingPermits {
 public:
  explicit CountingPermits(std::size_t count) : free_(count) {}
  CountingPermits(const CountingPermits&) = delete;
  CountingPermits& operator=(const CountingPermits&) = delete;

  void acquire();
  void release();

 private:
  std::mutex mu_;
  std::condition_variable freed_;
  std::size_t free_;
};

// Holds one permit for as long as it lives, however its scope ends; a move
// hands the permit on to the new holder (to a task about to start, say).
class PermitHold {
 public:
  explicit PermitHold(CountingPermits& permits) : permits_(&permits) { permits_->acquire(); }
  PermitHold(PermitHold&& other) noexcept : permits_(std::exchange(other.permits_, nullptr)) {}
  ~PermitHold() {
    if (permits_) permits_->release();
  }
  PermitHold(const PermitHold&) = delete;
  PermitHold& operator=(const PermitHold&) = delete;
  PermitHold& operator=(PermitHold&&) = delete;

 private:
  CountingPermits* permits_;
};

}  // namespace orvale_app_lib::shell
