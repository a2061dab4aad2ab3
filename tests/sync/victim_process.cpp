/*
 * Starts the sync victim with its standard output on a pipe, then reads that pipe to tell how far
 * the run got and reaps the process. wait_planned reads one byte only; wait_unmarked and
 * wait_failed read to end of file and reap the process themselves.
 */
#include "sync/victim_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace orvale_test {

namespace fs = std::filesystem;

Victim start_victim(const fs::path& music, const fs::path& serato,
                    const std::vector<std::pair<fs::path, fs::path>>& moves,
                    const std::vector<std::string>& options) {
  // Arguments run program, music folder, Serato folder, each option, then each move as its from
  // and to paths.
  std::vector<std::string> args{ORVALE_SYNC_VICTIM, music.string(), serato.string()};
  args.insert(args.end(), options.begin(), options.end());
  for (const auto& [from, to] : moves) {
    args.push_back(from.string());
    args.push_back(to.string());
  }
  const std::string& program = args.front();
  std::vector<char*> argv;
  // argv points into the strings of args, which must outlive the spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  // Close-on-exec keeps the pipe out of the victim except as the standard output the dup2 gives
  // it, so once the write end below is closed a read sees end of file when the victim ends.
  EXPECT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  Victim victim;
  if (::posix_spawn(&victim.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << program;
    victim.pid = -1;
  }
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  victim.output = pipe_fds[0];
  return victim;
}

void wait_planned(Victim& victim) {
  char first = 0;
  ssize_t n;
  // A read of 0 means the victim ended before writing a byte.
  do n = ::read(victim.output, &first, 1);
  while (n < 0 && errno == EINTR);
  EXPECT_EQ(n, 1) << "the sync ended before it had planned";
  ::close(victim.output);
  victim.output = -1;
}

int wait_victim(const Victim& victim) {
  int status = 0;
  EXPECT_EQ(::waitpid(victim.pid, &status, 0), victim.pid);
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the sync itself failed";
  return 0;
}

int wait_unmarked(Victim& victim) {
  char mark[64];
  ssize_t n;
  do n = ::read(victim.output, mark, sizeof mark);
  while (n > 0 || (n < 0 && errno == EINTR));
  ::close(victim.output);
  victim.output = -1;
  return wait_victim(victim);
}

Failed wait_failed(Victim& victim) {
  Failed failed;
  char chunk[256];
  ssize_t n;
  while ((n = ::read(victim.output, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) failed.output.append(chunk, static_cast<std::size_t>(n));
  ::close(victim.output);
  victim.output = -1;
  int status = 0;
  EXPECT_EQ(::waitpid(victim.pid, &status, 0), victim.pid);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
  failed.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return failed;
}

}  // namespace orvale_test
