#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::platform {

// Bounds the runner keeps on one program. Crossing one ends the program and
// whatever it started at once; the output is no longer read.
struct HelperLimits {
  // Longest time without a byte on either output.
  std::chrono::milliseconds silence{std::chrono::minutes(3)};
  // Longest line of either output, in bytes.
  std::size_t line_bytes = std::size_t{1} << 20;
  // Most bytes of both outputs together over the whole run: a run to
  // completion holds all of them.
  std::size_t output_bytes = std::size_t{64} << 20;
  // Longest time the whole run may take, however busy the program is; none
  // when unset.
  std::optional<std::chrono::milliseconds> run_time = std::nullopt;
};

// Why the runner ended a program: a bound it crossed, or `asked` when the
// reader of its stream called stop().
enum class HelperLimit { silence, line, output, run_time, asked };

// One report of a program the runner follows. Lines are raw bytes without
// their line end ("\n", "\r\n" or a lone "\r").
struct HelperEvent {
  enum class Kind { stdout_line, stderr_line, error, stopped, terminated };
  Kind kind;
  // The line, or the runner's error text.
  std::string data;
  // With `terminated`: the exit status, none when a signal ended the process.
  std::optional<int> exit_code;
  // With `stopped`: the bound the program crossed, so the runner ended it.
  HelperLimit crossed = HelperLimit::silence;
};

// A started program, followed until it has ended and its output is drained.
// Dropping the stream never stops the program: its output is still read (and
// thrown away), within its limits, so it can run to its end.
class HelperStream {
 public:
  virtual ~HelperStream() = default;
  // Blocks for the next event; none once the stream has ended.
  virtual std::optional<HelperEvent> next() = 0;
  // Ends the program and whatever it started, as a crossed bound does: the
  // stream goes on to `stopped` (with HelperLimit::asked) and `terminated`,
  // unless the program had already ended.
  virtual void stop() = 0;
};

// Everything a program wrote, each line followed by a line feed; when it
// crossed a bound, what it wrote until then and the bound.
struct HelperOutput {
  std::optional<int> exit_code;
  std::string stdout_bytes;
  std::string stderr_bytes;
  std::optional<HelperLimit> crossed;
};

// A program and its arguments, each passed as one argument without a shell.
// The program inherits the working folder and the environment; its standard
// input is closed at once. It is kept within `limits` and ends with the
// program that started it.
class HelperCommand {
 public:
  explicit HelperCommand(std::filesystem::path program) : program_(std::move(program)) {}

  HelperCommand& arg(std::string value) {
    args_.push_back(std::move(value));
    return *this;
  }
  HelperCommand& args(const std::vector<std::string>& values) {
    args_.insert(args_.end(), values.begin(), values.end());
    return *this;
  }
  HelperCommand& limits(const HelperLimits& limits) {
    limits_ = limits;
    return *this;
  }
  const std::filesystem::path& program() const { return program_; }
  const std::vector<std::string>& arguments() const { return args_; }
  const HelperLimits& limits() const { return limits_; }

  // Starts the program; fails only when it cannot be started.
  Result<std::unique_ptr<HelperStream>> spawn() const;
  // Runs it to completion; fails only when it cannot be started.
  Result<HelperOutput> output() const;

 private:
  std::filesystem::path program_;
  std::vector<std::string> args_;
  HelperLimits limits_;
};

// For the program's end: every program the runner follows is ended with
// what it started, and waited for, at most `bound`; none starts after, its
// start failing with kProgramEnding. True when none is left.
bool end_running_helpers(std::chrono::milliseconds bound);

inline constexpr const char* kProgramEnding = "O programa está sendo fechado.";

// The companion program `name` in the folder of the program's own executable.
Result<HelperCommand> companion_command(const shell::AppHandle& app, std::string_view name);

}  // namespace orvale_app_lib::platform
