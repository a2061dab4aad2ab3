/*
 * Backs ChildProcess with GIO subprocesses. spawn_discarding_output builds a launcher with output
 * and error silenced, the given folder and extra variables, starts the program through
 * spawn_ending_with_program and wraps the GSubprocess. The wrapper forces an exit and reaps the
 * child when dropped, unless wait already succeeded. run_to_completion starts argv directly with
 * inherited input and blocks until it ends.
 */
#include <gio/gio.h>
#include <signal.h>

#include "platform/child_process.h"
#include "platform/linux/gerror_text.h"
#include "platform/linux/lasting_spawner.h"

namespace orvale_app_lib::platform {

namespace {

class GioChildProcess final : public ChildProcess {
 public:
  explicit GioChildProcess(GSubprocess* p) : process_(p) {
    const char* id = g_subprocess_get_identifier(p);
    // The identifier is the pid as decimal text, or null once GIO knows the process has ended; pid
    // then reads -1.
    pid_ = id ? std::atoi(id) : -1;
  }
  ~GioChildProcess() override {
    // Unless wait succeeded, the child is forced to exit and reaped before the object is released.
    if (!waited_) {
      g_subprocess_force_exit(process_);
      g_subprocess_wait(process_, nullptr, nullptr);
    }
    g_object_unref(process_);
  }
  int pid() const override { return pid_; }
  Result<void> kill() override {
    if (waited_) return AppError("process has already exited");
    g_subprocess_send_signal(process_, SIGKILL);
    return {};
  }
  // GIO reaps its children on a thread of its own and forgets the
  // identifier then.
  bool has_ended() const override {
    return waited_ || g_subprocess_get_identifier(process_) == nullptr;
  }
  Result<void> wait() override {
    GError* error = nullptr;
    if (!g_subprocess_wait(process_, nullptr, &error)) return AppError(take_error_text(error));
    // Set only on success, so after a failed wait the destructor still kills and reaps the child.
    waited_ = true;
    return {};
  }

 private:
  GSubprocess* process_;
  int pid_;
  bool waited_ = false;
};

}  // namespace

Result<std::unique_ptr<ChildProcess>> spawn_discarding_output(
    const std::vector<std::string>& argv, const std::filesystem::path& cwd,
    const std::vector<std::string>& extra_env) {
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  if (!cwd.empty()) g_subprocess_launcher_set_cwd(launcher, cwd.c_str());
  for (const auto& entry : extra_env) {
    const auto eq = entry.find('=');
    // An entry without '=' is skipped; the name ends at the first '=', so "A=b=c" sets A to "b=c".
    if (eq == std::string::npos) continue;
    g_subprocess_launcher_setenv(launcher, entry.substr(0, eq).c_str(), entry.c_str() + eq + 1,
                                 TRUE);
  }
  std::vector<const char*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  // GIO takes a NULL-terminated argv; the pointers borrow from argv, which outlives the call.
  args.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* p = spawn_ending_with_program(launcher, args.data(), false, &error);
  g_object_unref(launcher);
  if (!p) return AppError(take_error_text(error));
  return std::unique_ptr<ChildProcess>(std::make_unique<GioChildProcess>(p));
}

Result<bool> run_to_completion(const std::vector<std::string>& argv) {
  std::vector<const char*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* p = g_subprocess_newv(args.data(), G_SUBPROCESS_FLAGS_STDIN_INHERIT, &error);
  if (!p) return AppError(take_error_text(error));
  // A failed wait counts as not succeeded rather than an error; only a failed start returns
  // AppError.
  const bool waited = g_subprocess_wait(p, nullptr, nullptr);
  const bool succeeded = waited && g_subprocess_get_successful(p);
  g_object_unref(p);
  return succeeded;
}

}  // namespace orvale_app_lib::platform
