#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/helper_process.h"
#include "platform/linux/gerror_text.h"
#include "platform/linux/line_splitter.h"

namespace orvale_app_lib::platform {

namespace {

// Events handed from the follower thread to the stream's reader.
struct EventQueue {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<HelperEvent> events;
  bool ended = false;
  bool abandoned = false;

  void push(HelperEvent event) {
    std::lock_guard lock(mu);
    if (abandoned) return;
    events.push_back(std::move(event));
    cv.notify_one();
  }
  void end() {
    std::lock_guard lock(mu);
    ended = true;
    cv.notify_one();
  }
};

struct Pipe {
  int fd;
  HelperEvent::Kind kind;
  LineSplitter lines;
  bool open = true;
};

// Reads both pipes until each reports its end, then reaps the process. Runs
// on a thread of its own so the program is drained even when nobody listens.
void follow(GSubprocess* process, std::shared_ptr<EventQueue> queue) {
  Pipe pipes[2] = {
      {g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(g_subprocess_get_stdout_pipe(process))),
       HelperEvent::Kind::stdout_line,
       {}},
      {g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(g_subprocess_get_stderr_pipe(process))),
       HelperEvent::Kind::stderr_line,
       {}},
  };
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    Pipe* polled[2];
    for (auto& p : pipes) {
      if (!p.open) continue;
      fds[count] = {p.fd, POLLIN, 0};
      polled[count++] = &p;
    }
    if (count == 0) break;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      queue->push({HelperEvent::Kind::error, std::strerror(errno), std::nullopt});
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      Pipe& p = *polled[i];
      auto emit = [&](std::string line) { queue->push({p.kind, std::move(line), std::nullopt}); };
      ssize_t n = ::read(p.fd, buffer.data(), buffer.size());
      if (n > 0) {
        p.lines.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), emit);
      } else if (n == 0) {
        p.lines.finish(emit);
        p.open = false;
      } else if (errno != EINTR && errno != EAGAIN) {
        queue->push({HelperEvent::Kind::error, std::strerror(errno), std::nullopt});
        p.lines.finish(emit);
        p.open = false;
      }
    }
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
  queue->end();
}

class FollowedProcess final : public HelperStream {
 public:
  explicit FollowedProcess(std::shared_ptr<EventQueue> queue) : queue_(std::move(queue)) {}
  ~FollowedProcess() override {
    std::lock_guard lock(queue_->mu);
    queue_->abandoned = true;
    queue_->events.clear();
  }
  std::optional<HelperEvent> next() override {
    std::unique_lock lock(queue_->mu);
    queue_->cv.wait(lock, [this] { return !queue_->events.empty() || queue_->ended; });
    if (queue_->events.empty()) return std::nullopt;
    HelperEvent event = std::move(queue_->events.front());
    queue_->events.pop_front();
    return event;
  }

 private:
  std::shared_ptr<EventQueue> queue_;
};

}  // namespace

Result<std::unique_ptr<HelperStream>> HelperCommand::spawn() const {
  std::vector<const char*> argv{program_.c_str()};
  for (const auto& a : args_) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_newv(
      argv.data(),
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                    G_SUBPROCESS_FLAGS_STDERR_PIPE),
      &error);
  if (!process) return AppError(take_error_text(error));
  // Nothing is ever written to the program: it reads end of file at once.
  g_output_stream_close(g_subprocess_get_stdin_pipe(process), nullptr, nullptr);

  auto queue = std::make_shared<EventQueue>();
  try {
    std::thread(follow, process, queue).detach();
  } catch (const std::system_error& e) {
    g_object_unref(process);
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
        out.stdout_bytes += event->data + '\n';
        break;
      case HelperEvent::Kind::stderr_line:
        out.stderr_bytes += event->data + '\n';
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
