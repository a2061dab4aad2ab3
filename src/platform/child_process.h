#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "error/result.h"

namespace orvale_app_lib::platform {

// A started program whose standard streams are discarded. Dropping the handle
// kills the process.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual int pid() const = 0;
  // Forced kill; failures are the caller's to ignore.
  virtual Result<void> kill() = 0;
  // Blocks until the process has ended and is reaped.
  virtual Result<void> wait() = 0;
};

Result<std::unique_ptr<ChildProcess>> spawn_discarding_output(const std::vector<std::string>& argv,
                                                              const std::filesystem::path& cwd);

}  // namespace orvale_app_lib::platform
