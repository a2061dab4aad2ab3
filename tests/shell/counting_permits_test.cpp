#include "shell/counting_permits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

using orvale_app_lib::shell::CountingPermits;
using orvale_app_lib::shell::PermitHold;
using namespace std::chrono_literals;

namespace {

// Runs `work` on its own thread and waits for it; a guard that only a hang
// reaches ends the process, since the stuck threads cannot be joined.
template <typename F>
void expect_ends(F work) {
  auto done = std::async(std::launch::async, std::move(work));
  if (done.wait_for(60s) == std::future_status::ready) return;
  std::fputs("a waiter is still asleep with a permit free\n", stderr);
  std::_Exit(1);
}

}  // namespace

TEST(CountingPermits, NeverLetsMoreInThanItHasAndLetsEveryoneThrough) {
  CountingPermits permits(2);
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  expect_ends([&] {
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
      workers.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) {
          const PermitHold hold(permits);
          const int now = ++inside;
          int seen = most.load();
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          --inside;
        }
      });
    }
    for (auto& t : workers) t.join();
  });
  EXPECT_LE(most.load(), 2);
}

TEST(CountingPermits, TwoPermitsFreedTogetherReachBothWaiters) {
  // The shape of a batch whose two running tracks end at once while two more
  // wait; a lost wake-up leaves one waiter asleep with a permit free.
  expect_ends([] {
    for (int round = 0; round < 500; ++round) {
      CountingPermits permits(0);
      std::atomic<bool> go{false};
      std::thread a([&] { permits.acquire(); });
      std::thread b([&] { permits.acquire(); });
      std::this_thread::sleep_for(100us);
      std::thread r1([&] {
        while (!go) {
        }
        permits.release();
      });
      std::thread r2([&] {
        while (!go) {
        }
        permits.release();
      });
      go = true;
      for (auto* t : {&r1, &r2, &a, &b}) t->join();
    }
  });
}
