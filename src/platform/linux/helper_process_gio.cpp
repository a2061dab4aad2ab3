#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include "fs/unique_fd.h"
#include "platform/helper_process.h"
#include "platform/linux/gerror_text.h"
#include "platform/linux/lasting_spawner.h"
#include "platform/linux/line_splitter.h"
#include "platform/linux/running_helpers.h"

namespace orvale_app_lib::platform {

namespace {

// How much the follower reads ahead of a slow reader; past it the program
// waits on its pipe.
constexpr std::size_t kQueuedBytes = std::size_t{1} << 20;

// Events handed from the follower thread to the stream's reader.
struct EventQueue {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<HelperEvent> events;
  std::size_t queued_bytes = 0;
  bool ended = false;
  bool abandoned = false;
  // Readable once the reader has asked for the program to end.
  int stop_fd = -1;

  ~EventQueue() {
    if (stop_fd >= 0) ::close(stop_fd);
  }

  void push(HelperEvent event) {
    std::unique_lock lock(mu);
    cv.wait(lock, [this] { return abandoned || queued_bytes < kQueuedBytes; });
    if (abandoned) return;
    queued_bytes += event.data.size();
    events.push_back(std::move(event));
    cv.notify_all();
  }
  void end() {
    std::lock_guard lock(mu);
    ended = true;
    cv.notify_all();
  }
};

struct Pipe {
  int fd;
  HelperEvent::Kind kind;
  LineSplitter lines;
  bool open = true;
};

int poll_timeout(std::chrono::steady_clock::duration left) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, std::numeric_limits<int>::max()));
}

// A limit kept within a range the clock can add to now.
std::chrono::milliseconds capped(std::chrono::milliseconds limit, std::chrono::hours most) {
  return std::min<std::chrono::milliseconds>(limit, most);
}

// With both outputs closed there is nothing to read, yet the program may go
// on: waits for its end within the same bounds, or until its reader asks.
// What it crossed, if anything.
std::optional<HelperLimit> await_end(GSubprocess* process, int stop_fd,
                                     std::chrono::steady_clock::time_point quiet_until,
                                     std::chrono::steady_clock::time_point run_until) {
  const char* id = g_subprocess_get_identifier(process);
  if (!id) return std::nullopt;  // already ended and reaped
  const fs::UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, std::atoi(id), 0)));
  if (ended.get() < 0) return std::nullopt;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= run_until) return HelperLimit::run_time;
    if (now >= quiet_until) return HelperLimit::silence;
    pollfd fds[2] = {{ended.get(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, poll_timeout(std::min(quiet_until, run_until) - now));
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0) continue;
    if (fds[0].revents != 0) return std::nullopt;
    return HelperLimit::asked;
  }
}

// Reads both pipes until each reports its end, or until the program crosses
// one of its limits, then reaps the process. Runs on a thread of its own so
// the program is drained even when nobody listens.
void follow(GSubprocess* process, HelperLimits limits, std::shared_ptr<EventQueue> queue,
            std::uint64_t admitted) {
  Pipe pipes[2] = {
      {g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(g_subprocess_get_stdout_pipe(process))),
       HelperEvent::Kind::stdout_line, LineSplitter(limits.line_bytes)},
      {g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(g_subprocess_get_stderr_pipe(process))),
       HelperEvent::Kind::stderr_line, LineSplitter(limits.line_bytes)},
  };
  std::string buffer(64 * 1024, '\0');
  std::size_t total = 0;
  std::optional<HelperLimit> crossed;
  const auto silence = capped(limits.silence, std::chrono::hours(24));
  const auto started = std::chrono::steady_clock::now();
  const auto run_until = started + capped(limits.run_time.value_or(std::chrono::hours(24 * 365)),
                                          std::chrono::hours(24 * 365));
  auto heard = started;
  while (!crossed) {
    pollfd fds[3];
    nfds_t count = 0;
    Pipe* polled[2];
    for (auto& p : pipes) {
      if (!p.open) continue;
      fds[count] = {p.fd, POLLIN, 0};
      polled[count++] = &p;
    }
    if (count == 0) {
      crossed = await_end(process, queue->stop_fd, heard + silence, run_until);
      break;
    }
    const nfds_t pipe_count = count;
    fds[count++] = {queue->stop_fd, POLLIN, 0};
    const auto now = std::chrono::steady_clock::now();
    // Checked on every round: a program that never stops writing never lets
    // the poll time out.
    if (now >= run_until) {
      crossed = HelperLimit::run_time;
      break;
    }
    const auto quiet_until = heard + silence;
    const int ready = ::poll(fds, count, poll_timeout(std::min(quiet_until, run_until) - now));
    if (ready < 0) {
      if (errno == EINTR) continue;
      queue->push({HelperEvent::Kind::error, errno_text(errno), std::nullopt});
      break;
    }
    if (fds[pipe_count].revents != 0) {
      crossed = HelperLimit::asked;
      break;
    }
    if (ready == 0) {
      if (std::chrono::steady_clock::now() >= quiet_until) crossed = HelperLimit::silence;
      continue;
    }
    for (nfds_t i = 0; i < pipe_count && !crossed; ++i) {
      if (fds[i].revents == 0) continue;
      Pipe& p = *polled[i];
      auto emit = [&](std::string line) { queue->push({p.kind, std::move(line), std::nullopt}); };
      ssize_t n = ::read(p.fd, buffer.data(), buffer.size());
      if (n > 0) {
        total += static_cast<std::size_t>(n);
        if (total > limits.output_bytes) {
          crossed = HelperLimit::output;
        } else if (!p.lines.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)),
                                 emit)) {
          crossed = HelperLimit::line;
        }
      } else if (n == 0) {
        p.lines.finish(emit);
        p.open = false;
      } else if (errno != EINTR && errno != EAGAIN) {
        queue->push({HelperEvent::Kind::error, errno_text(errno), std::nullopt});
        p.lines.finish(emit);
        p.open = false;
      }
    }
    heard = std::chrono::steady_clock::now();
  }
  if (crossed) {
    // The program leads its own group: what it started goes with it. No
    // identifier: it has just ended and been reaped, and its id may be reused.
    if (const char* id = g_subprocess_get_identifier(process)) ::kill(-std::atoi(id), SIGKILL);
    g_subprocess_force_exit(process);
    HelperEvent stopped{HelperEvent::Kind::stopped, {}, std::nullopt};
    stopped.crossed = *crossed;
    queue->push(std::move(stopped));
  }
  GError* error = nullptr;
  if (g_subprocess_wait(process, nullptr, &error)) {
    std::optional<int> code;
    if (g_subprocess_get_if_exited(process)) code = g_subprocess_get_exit_status(process);
    queue->push({HelperEvent::Kind::terminated, {}, code});
  } else {
    queue->push({HelperEvent::Kind::error, take_error_text(error), std::nullopt});
  }
  g_object_unref(process);
  RunningHelpers::process().ended(admitted);
  queue->end();
}

class FollowedProcess final : public HelperStream {
 public:
  explicit FollowedProcess(std::shared_ptr<EventQueue> queue) : queue_(std::move(queue)) {}
  ~FollowedProcess() override {
    std::lock_guard lock(queue_->mu);
    queue_->abandoned = true;
    queue_->events.clear();
    queue_->cv.notify_all();
  }
  std::optional<HelperEvent> next() override {
    std::unique_lock lock(queue_->mu);
    queue_->cv.wait(lock, [this] { return !queue_->events.empty() || queue_->ended; });
    if (queue_->events.empty()) return std::nullopt;
    HelperEvent event = std::move(queue_->events.front());
    queue_->events.pop_front();
    queue_->queued_bytes -= event.data.size();
    queue_->cv.notify_all();
    return event;
  }
  void stop() override { (void)::eventfd_write(queue_->stop_fd, 1); }

 private:
  std::shared_ptr<EventQueue> queue_;
};

}  // namespace

bool end_running_helpers(std::chrono::milliseconds bound) {
  return RunningHelpers::process().end_all(bound);
}

Result<std::unique_ptr<HelperStream>> HelperCommand::spawn() const {
  auto queue = std::make_shared<EventQueue>();
  queue->stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (queue->stop_fd < 0) {
    return AppError(std::string("cannot follow the program: ") + std::strerror(errno));
  }
  std::vector<const char*> argv{program_.c_str()};
  for (const auto& a : args_) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                    G_SUBPROCESS_FLAGS_STDERR_PIPE));
  const auto admitted = RunningHelpers::process().admit();
  if (!admitted) {
    g_object_unref(launcher);
    return AppError(kProgramEnding);
  }
  GError* error = nullptr;
  GSubprocess* process = spawn_ending_with_program(launcher, argv.data(), true, &error);
  g_object_unref(launcher);
  if (!process) {
    RunningHelpers::process().ended(*admitted);
    return AppError(take_error_text(error));
  }
  if (const char* id = g_subprocess_get_identifier(process))
    RunningHelpers::process().started(*admitted, static_cast<pid_t>(std::atoi(id)));
  // Nothing is ever written to the program: it reads end of file at once.
  g_output_stream_close(g_subprocess_get_stdin_pipe(process), nullptr, nullptr);

  try {
    std::thread(follow, process, limits_, queue, *admitted).detach();
  } catch (const std::system_error& e) {
    g_subprocess_force_exit(process);
    g_object_unref(process);
    RunningHelpers::process().ended(*admitted);
    return AppError(std::string("cannot follow the program: ") + e.what());
  }
  return std::unique_ptr<HelperStream>(std::make_unique<FollowedProcess>(std::move(queue)));
}

Result<HelperOutput> HelperCommand::output() const {
  ORVALE_ASSIGN(auto stream, spawn());
  HelperOutput out;
  while (auto event = stream->next()) {
    switch (event->kind) {
      case HelperEvent::Kind::stdout_line:
        out.stdout_bytes.append(event->data).push_back('\n');
        break;
      case HelperEvent::Kind::stderr_line:
        out.stderr_bytes.append(event->data).push_back('\n');
        break;
      case HelperEvent::Kind::stopped:
        out.crossed = event->crossed;
        break;
      case HelperEvent::Kind::terminated:
        out.exit_code = event->exit_code;
        break;
      case HelperEvent::Kind::error:
        break;  // what was read still counts; the exit status tells the rest
    }
  }
  return out;
}

}  // namespace orvale_app_lib::platform
