#pragma once

#include <filesystem>
#include <optional>

namespace orvale_app_lib::platform {

// What the system tells about a running process of this user.
struct ProcessInfo {
  // The program it runs, as the system names it.
  std::filesystem::path executable;
  int parent_pid = 0;
};

// Nothing when no process has that id any more, or it has already ended
// (a zombie waiting to be reaped has ended) or cannot be inspected.
std::optional<ProcessInfo> running_process(int pid);

// Forced kill of a process that is not the program's child; false when the
// system refused it.
bool kill_process(int pid);

}  // namespace orvale_app_lib::platform
