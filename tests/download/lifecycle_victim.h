#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_info.h"

extern char** environ;

namespace orvale_test {

// The program of tests/lifecycle_victim, started with `args`, its standard
// output read through `output`.
struct LifecycleVictim {
  pid_t pid = -1;
  int output = -1;

  explicit LifecycleVictim(std::vector<std::string> args) {
    args.insert(args.begin(), ORVALE_LIFECYCLE_VICTIM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output = fds[0];
  }
  ~LifecycleVictim() {
    kill_and_reap();
    if (output >= 0) ::close(output);
  }

  // Its first line of output; empty when it ended first.
  std::string line() {
    std::string text;
    char c = 0;
    while (::read(output, &c, 1) == 1 && c != '\n') text.push_back(c);
    return text;
  }

  // Sends `signal` and waits for the end; answers the wait status.
  int signal_and_wait(int signal) {
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }

  void kill_and_reap() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
  }
};

// Waits until `pid` has ended (the system may still have to reap it), for a
// minute at most; true when it has.
inline bool ends_soon(int pid) {
  for (int i = 0; i < 6000; ++i) {
    if (!orvale_app_lib::platform::running_process(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace orvale_test
