// A second start of the program in the same user session brings the first
// one's window forward and ends, leaving one window on the library.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "download/lifecycle_victim.h"

namespace {

// The victim's next line; empty once it ends, or should it never write one
// (a guard against a hang, far above any wait that passes).
std::string next_line(orvale_test::LifecycleVictim& victim) {
  pollfd ready{victim.output, POLLIN, 0};
  if (::poll(&ready, 1, 120'000) != 1) return "";
  return victim.line();
}

TEST(SingleInstance, ASecondStartShowsTheFirstWindowAndEnds) {
  // A window and a session bus: tools/with-session.sh --x11 gives both.
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "no display or no session bus";
  // An id of this test's own: tests running at once share the session bus.
  const std::string id = "app.orvale.test.single" + std::to_string(::getpid());
  orvale_test::LifecycleVictim first({"single", id});
  ASSERT_EQ(next_line(first), "hidden");

  orvale_test::LifecycleVictim second({"single", id});
  // It ends without a window of its own.
  ASSERT_EQ(next_line(second), "");
  int status = -1;
  ASSERT_EQ(::waitpid(second.pid, &status, 0), second.pid);
  second.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(next_line(first), "shown");
  const int ended = first.signal_and_wait(SIGTERM);
  EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << ended;
}

}  // namespace
