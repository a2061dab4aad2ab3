/*
 * Checks that SerialQueue runs posted jobs one at a time, in the order they were posted, and keeps
 * going after a job throws.
 */
#include "shell/serial_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(SerialQueue, RunsJobsInTurnInPostedOrderPastAFailingOne) {
  // Outlives the test: its worker may still be leaving when the test ends.
  static orvale_app_lib::shell::SerialQueue queue;
  std::mutex mu;
  std::vector<int> ran;
  // running counts jobs inside their body, and most_running records the highest count ever seen. A
  // value above 1 would mean two jobs overlapped.
  int running = 0;
  int most_running = 0;
  std::promise<void> done;
  for (int i = 0; i < 8; ++i) {
    queue.post([&, i] {
      {
        std::lock_guard lock(mu);
        most_running = std::max(most_running, ++running);
      }
      // Gives another job a chance to enter between the two locked sections if the queue ran jobs
      // in parallel.
      std::this_thread::yield();
      std::lock_guard lock(mu);
      --running;
      ran.push_back(i);
      // Job 3 throws after recording itself. Jobs 4 to 7 must still run.
      if (i == 3) throw std::runtime_error("one job fails");
    });
  }
  // Posted last, so by the time it runs every earlier job has finished, and the future wakes the
  // test.
  queue.post([&] { done.set_value(); });
  done.get_future().wait();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(most_running, 1);
}

}  // namespace
