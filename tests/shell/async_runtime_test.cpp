/*
 * Tests the task runtime. spawn and spawn_blocking return a handle whose join gives a Result, and
 * a thrown exception becomes error text. A failure in a detached task is written to standard
 * error. end_process exits with its code while a worker still runs.
 */
#include "shell/async_runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <stdexcept>
#include <thread>

#include "shell/process_end.h"
#include "support/stderr_pipe.h"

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
  // c is joined while a and b still block on the gate, so this join returns only if blocked tasks
  // leave room for others.
  auto third = c.join();
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(*third, 3);
  gate.set_value();
  // Opening the gate lets a and b return 1 and 2.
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

TEST(AsyncRuntime, DetachedFailuresReachStandardError) {
  orvale_test::StderrPipe err;
  rt::spawn_detached([] { throw std::runtime_error("boom"); });
  EXPECT_EQ(err.read_line(), "Falha numa tarefa em segundo plano: boom\n");
}

TEST(EndProcess, LeavesStaticObjectsToTheWorkersStillRunning) {
  // The threadsafe style starts the child afresh, which a child that starts threads needs.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // A static object that a running worker uses: destroying it at exit
        // would pull it from under the worker.
        struct Shared {
          // The death test expects empty standard error (^$), so this destructor must not run at
          // exit.
          ~Shared() { std::fputs("destroyed while in use\n", stderr); }
        };
        static Shared shared;
        std::promise<void> started;
        rt::spawn_detached([&started] {
          (void)&shared;
          started.set_value();
          for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        started.get_future().wait();
        orvale_app_lib::shell::end_process(3);
      },
      ::testing::ExitedWithCode(3), "^$");
}
