/*
 * Counts free permits under a mutex and refuses at once when none is left. LimitedWork takes a
 * permit when it is built and, if admitted, sleeps out its hold before giving the permit back when
 * it is destroyed.
 */
#include "devservice/slskd/request_limiters.h"

#include <thread>

#include "devservice/slskd/answers.h"

namespace orvale_slskd_standin {

bool RequestLimiter::try_enter() {
  std::lock_guard lock(mu_);
  if (free_ == 0) {
    ++refused_;
    return false;
  }
  --free_;
  return true;
}

void RequestLimiter::leave() {
  std::lock_guard lock(mu_);
  ++free_;
}

void busy_answer(httplib::Response& res) {
  text_answer(res, 429,
              "Only one concurrent operation is permitted. Wait until the previous request "
              "completes");
}

LimitedWork::LimitedWork(RequestLimiter& limiter, std::chrono::milliseconds hold)
    : limiter_(limiter),
      until_(std::chrono::steady_clock::now() + hold),
      admitted_(limiter.try_enter()) {}

LimitedWork::~LimitedWork() {
  // A refused work never took a permit, so it must give none back.
  if (!admitted_) return;
  // until_ was set at construction, so time already spent on the request counts toward the hold.
  std::this_thread::sleep_until(until_);
  limiter_.leave();
}

}  // namespace orvale_slskd_standin
