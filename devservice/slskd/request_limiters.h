#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>

namespace orvale_slskd_standin {

// A SemaphoreSlim taken with Wait(0), as slskd takes its request limiters:
// a request that finds no permit free is refused at once, never queued.
class RequestLimiter {
 public:
  explicit RequestLimiter(int permits) : free_(permits) {}
  bool try_enter();
  void leave();
  // How many requests it refused so far.
  std::size_t refused() const { return refused_.load(); }

 private:
  std::mutex mu_;
  int free_;
  std::atomic<std::size_t> refused_{0};
};

// slskd 0.26's two limiters, one per daemon: SearchesController's
// SemaphoreSlim(1, 1) around starting a search and TransfersController's
// SemaphoreSlim(2, 2) around enqueueing downloads.
struct RequestLimiters {
  RequestLimiter search_start{1};
  RequestLimiter download_request{2};
};

// slskd's answer past a limiter: StatusCode(429, "…"), a string written by
// ASP.NET's text formatter.
void busy_answer(httplib::Response& res);

// Holds a permit for the work of one request (slskd's database write and
// broadcast of a new search; its look-up of the peer's address and the
// enqueueing of its files), `hold` long at least, and gives it back before
// the answer goes out, as slskd's finally block does.
class LimitedWork {
 public:
  LimitedWork(RequestLimiter& limiter, std::chrono::milliseconds hold);
  ~LimitedWork();
  LimitedWork(const LimitedWork&) = delete;
  LimitedWork& operator=(const LimitedWork&) = delete;
  bool admitted() const { return admitted_; }

 private:
  RequestLimiter& limiter_;
  std::chrono::steady_clock::time_point until_;
  bool admitted_;
};

// A route's limiter and how long its work holds a permit.
struct Admission {
  RequestLimiter* limiter;
  std::chrono::milliseconds hold;
  LimitedWork enter() const { return LimitedWork(*limiter, hold); }
};

}  // namespace orvale_slskd_standin
