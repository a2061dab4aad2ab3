#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/process_info.h"

namespace orvale_app_lib::platform {

std::optional<ProcessInfo> running_process(int pid) {
  if (pid <= 0) return std::nullopt;
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  std::ifstream stat_file(proc / "stat");
  std::string stat;
  if (!std::getline(stat_file, stat)) return std::nullopt;
  // "pid (name) state ppid …": the name may hold anything, up to the last ")".
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  ProcessInfo info;
  if (!(rest >> state >> info.parent_pid) || state == 'Z' || state == 'X') return std::nullopt;
  std::error_code ec;
  info.executable = std::filesystem::read_symlink(proc / "exe", ec);
  if (ec) return std::nullopt;
  return info;
}

bool kill_process(int pid) { return pid > 0 && ::kill(pid, SIGKILL) == 0; }

}  // namespace orvale_app_lib::platform
