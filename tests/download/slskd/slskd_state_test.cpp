#include "download/slskd/slskd_state.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

namespace dl = orvale_app_lib::download::slskd;
namespace platform = orvale_app_lib::platform;

TEST(SlskdState, StopKillsAndReapsTheChildOnce) {
  auto child = platform::spawn_discarding_output({"sleep", "600"}, "/");
  ASSERT_TRUE(child.ok()) << child.error().message;
  int pid = (*child)->pid();
  ASSERT_GT(pid, 0);

  dl::SlskdState state;
  state.replace(dl::SlskdSession{std::move(*child), {"http://127.0.0.1:5030", "key", nullptr}});
  ASSERT_TRUE(state.has_session());
  state.stop();
  EXPECT_FALSE(state.has_session());
  // Reaped: the pid no longer names any process, not even a zombie.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  state.stop();  // nothing left: returns at once
}

TEST(SlskdState, StopOfAnAttachedSessionKillsNothing) {
  dl::SlskdState state;
  state.replace(dl::SlskdSession{nullptr, {"http://10.0.0.2:5030", "", nullptr}});
  state.stop();
  EXPECT_FALSE(state.has_session());
}
