#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "error/result.h"

namespace orvale_app_lib::platform {

// A started program whose standard streams are discarded. Dropping the handle
// kills the process, and so does the end of the program, however it ends.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual int pid() const = 0;
  // Forced kill; failures are the caller's to ignore.
  virtual Result<void> kill() = 0;
  // Blocks until the process has ended and is reaped.
  virtual Result<void> wait() = 0;
  // True once the process has ended (killed, crashed or exited) and the
  // system has told the program so; never blocks.
  virtual bool has_ended() const = 0;
};

// Starts `argv` in `cwd` with standard input, output and error on the null
// device and the application's environment plus `extra_env` ("NAME=value").
Result<std::unique_ptr<ChildProcess>> spawn_discarding_output(
    const std::vector<std::string>& argv, const std::filesystem::path& cwd,
    const std::vector<std::string>& extra_env = {});

// Runs `argv` (found on the program search path) with the application's
// standard streams and waits for it; true when it exited with status 0. An
// error only when it could not be started, with the system's text.
Result<bool> run_to_completion(const std::vector<std::string>& argv);

}  // namespace orvale_app_lib::platform
