#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "fs/folder_entries.h"
#include "fs/unique_fd.h"
#include "platform/process_info.h"

namespace orvale_app_lib::platform {

namespace {

struct TaskStat {
  char state = 0;
  int parent_pid = 0;
};

// "pid (name) state ppid …": the name may hold anything, up to the last ")".
std::optional<TaskStat> read_stat(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  TaskStat t;
  if (!(rest >> t.state >> t.parent_pid)) return std::nullopt;
  return t;
}

bool has_ended(char state) { return state == 'Z' || state == 'X'; }

// A process whose first thread has ended may still have others ending, and
// what it holds (its sockets among them) goes only with the last of them.
// A listing that failed otherwise than by the process's going cannot tell
// that it ended: it runs.
bool some_thread_runs(const std::filesystem::path& proc) {
  const std::filesystem::path tasks = proc / "task";
  const fs::UniqueFd folder(::open(tasks.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return errno != ENOENT && errno != ESRCH;
  fs::FolderEntries entries(folder.get());
  while (const struct dirent64* entry = entries.next()) {
    const auto t = read_stat(tasks / entry->d_name / "stat");
    if (t && !has_ended(t->state)) return true;
  }
  return entries.error() != 0 && entries.error() != ENOENT && entries.error() != ESRCH;
}

}  // namespace

std::optional<ProcessInfo> running_process(int pid) {
  if (pid <= 0) return std::nullopt;
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  const auto stat = read_stat(proc / "stat");
  if (!stat || !some_thread_runs(proc)) return std::nullopt;
  ProcessInfo info;
  info.parent_pid = stat->parent_pid;
  std::error_code ec;
  info.executable = std::filesystem::read_symlink(proc / "exe", ec);
  if (ec) return std::nullopt;
  return info;
}

bool kill_process(int pid) { return pid > 0 && ::kill(pid, SIGKILL) == 0; }

}  // namespace orvale_app_lib::platform
