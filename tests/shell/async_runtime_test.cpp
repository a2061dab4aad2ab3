#include "shell/async_runtime.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace rt = orvale_app_lib::async_runtime;

TEST(AsyncRuntime, BlockedTasksDoNotStarveOthers) {
  // Two tasks parked on something that never comes must not stop a third.
  std::promise<void> gate;
  auto gate_future = gate.get_future().share();
  auto a = rt::spawn([gate_future] {
    gate_future.wait();
    return 1;
  });
  auto b = rt::spawn([gate_future] {
    gate_future.wait();
    return 2;
  });
  auto c = rt::spawn([] { return 3; });
  auto third = c.join();
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(*third, 3);
  gate.set_value();
  EXPECT_EQ(*a.join() + *b.join(), 3);
}

TEST(AsyncRuntime, FailuresCarryAText) {
  auto thrown = rt::spawn([]() -> int { throw std::runtime_error("boom"); }).join();
  ASSERT_FALSE(thrown.ok());
  EXPECT_EQ(thrown.error().message, "task panicked: boom");
  auto blocking = rt::spawn_blocking([] { return std::string("done"); }).join();
  ASSERT_TRUE(blocking.ok());
  EXPECT_EQ(*blocking, "done");
}
