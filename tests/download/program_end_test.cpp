// The children the program starts end when it is killed: the slskd daemon and
// a yt-dlp that is still running; a termination signal ends it as its own
// exit does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>

#include "download/lifecycle_victim.h"
#include "download/slskd/slskd_fixture.h"
#include "platform/process_info.h"

namespace pf = orvale_app_lib::platform;

TEST(ProgramEnd, TheDaemonEndsWhenTheProgramIsKilled) {
  orvale_test::SlskdFixture f;
  f.install_standin();
  orvale_test::LifecycleVictim victim({"slskd", f.config_dir().string(), std::to_string(f.port)});
  const std::string line = victim.line();
  ASSERT_EQ(line.rfind("daemon ", 0), 0u) << line;
  const int daemon = std::stoi(line.substr(7));
  // Running, although the thread that connected has ended.
  const auto running = pf::running_process(daemon);
  ASSERT_TRUE(running.has_value());
  EXPECT_EQ(running->executable, std::filesystem::canonical(f.binary()));

  victim.kill_and_reap();
  EXPECT_TRUE(orvale_test::ends_soon(daemon));
}

TEST(ProgramEnd, AYtDlpStillRunningEndsWhenTheProgramIsKilled) {
  orvale_test::TempDir exe;
  // A yt-dlp that says where it runs and then waits, printing nothing.
  orvale_test::write_text(exe / "yt-dlp",
                          "#!/bin/sh\n"
                          "d=$(dirname \"$0\")\n"
                          "echo $$ > \"$d/pid.new\" && mv \"$d/pid.new\" \"$d/pid\"\n"
                          "exec sleep 600\n");
  std::filesystem::permissions(exe / "yt-dlp", std::filesystem::perms::owner_all);
  orvale_test::LifecycleVictim victim({"yt-dlp", exe.path().string()});
  for (int i = 0; i < 6000 && !std::filesystem::exists(exe / "pid"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(exe / "pid"));
  const int helper = std::stoi(orvale_test::read_text(exe / "pid"));
  ASSERT_TRUE(pf::running_process(helper).has_value());

  victim.kill_and_reap();
  EXPECT_TRUE(orvale_test::ends_soon(helper));
}

// The window's loop runs the run-event handling for SIGTERM, SIGINT and
// SIGHUP: the daemon is stopped and waited for before the program ends, and
// it ends with status 0 rather than by the signal.
TEST(ProgramEnd, ATerminationSignalStopsTheDaemonAndEndsTheProgramCleanly) {
  // The window needs a display: tools/with-session.sh --x11 gives one.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    orvale_test::SlskdFixture f;
    f.install_standin();
    orvale_test::LifecycleVictim victim(
        {"window", f.config_dir().string(), std::to_string(f.port)});
    const std::string line = victim.line();
    ASSERT_EQ(line.rfind("daemon ", 0), 0u) << strsignal(signal) << ": " << line;
    const int daemon = std::stoi(line.substr(7));
    ASSERT_TRUE(pf::running_process(daemon).has_value()) << strsignal(signal);

    const int status = victim.signal_and_wait(signal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << strsignal(signal) << ": wait status " << status;
    // Gone already: the program waited for it before it ended.
    EXPECT_FALSE(pf::running_process(daemon).has_value()) << strsignal(signal);
    if (pf::running_process(daemon)) ::kill(daemon, SIGKILL);
  }
}
