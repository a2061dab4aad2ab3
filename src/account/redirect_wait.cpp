#include "account/redirect_wait.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "account/redirect_request.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::account {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTimedOut = "Tempo esgotado esperando o login no navegador.";
constexpr std::size_t kReadBuffer = 8192;

// Milliseconds until the deadline, rounded up; 0 once it has passed.
int time_left(Clock::time_point deadline) {
  const auto now = Clock::now();
  if (now >= deadline) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
}

enum class Readiness { ready, timed_out, failed };

// poll() on one descriptor until the deadline, restarted after signals.
Readiness wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, time_left(deadline));
    if (n > 0) return Readiness::ready;
    if (n == 0) return Readiness::timed_out;
    if (errno != EINTR) return Readiness::failed;
  }
}

class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  Connection(Connection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Connection& operator=(Connection&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }

  int fd() const { return fd_; }

  // One read of what has arrived; a failure reads as nothing.
  std::string read_once() const {
    char buffer[kReadBuffer];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }

  // Writes the whole answer unless the peer stops taking it; errors ignored.
  void answer(std::string_view bytes, Clock::time_point deadline) const {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        if (wait_ready(fd_, POLLOUT, deadline) != Readiness::ready) break;
      } else {
        break;
      }
    }
    ::shutdown(fd_, SHUT_WR);
  }

 private:
  int fd_;
};

// Connections accepted but not yet read. Browsers open spare connections that
// may stay silent, so each one is read only once it has something to read and
// none holds back the ones behind it; past the limit the oldest is dropped.
class OpenConnections {
 public:
  void add(Connection connection) {
    if (open_.size() == kMaxOpen) open_.erase(open_.begin());
    open_.push_back(std::move(connection));
  }

  struct Ready {
    std::vector<Connection> readable;  // in arrival order
    bool incoming = false;             // the listener has a connection to accept
    int error = 0;                     // poll()'s errno when it failed
  };

  // Waits until the listener or a connection is ready, or the deadline.
  Ready wait(int listener, Clock::time_point deadline) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (const auto& c : open_) fds.push_back({c.fd(), POLLIN, 0});
    int n;
    do {
      n = ::poll(fds.data(), fds.size(), time_left(deadline));
    } while (n < 0 && errno == EINTR);
    Ready ready;
    if (n < 0) {
      ready.error = errno;
      return ready;
    }
    std::vector<Connection> silent;
    for (std::size_t i = 0; i < open_.size(); ++i) {
      auto& target = fds[i + 1].revents != 0 ? ready.readable : silent;
      target.push_back(std::move(open_[i]));
    }
    open_ = std::move(silent);
    ready.incoming = fds[0].revents != 0;
    return ready;
  }

 private:
  static constexpr std::size_t kMaxOpen = 32;
  std::vector<Connection> open_;
};

AppError listener_failure(int err) {
  return AppError("Falha no servidor local de login: " + AppError::from_errno(err).message);
}

}  // namespace

Result<std::string> wait_for_redirect(LoopbackListener listener, const std::string& expected_state,
                                      std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  OpenConnections open;
  for (;;) {
    if (time_left(deadline) == 0) return AppError(kTimedOut);
    const auto ready = open.wait(listener.fd(), deadline);
    if (ready.error != 0) return listener_failure(ready.error);
    for (const Connection& connection : ready.readable) {
      const std::string request = text::utf8_lossy(connection.read_once());
      connection.answer(redirect_answer(), deadline);

      const auto query = parse_redirect_request(request);
      if (!query) continue;
      if (query->error) return AppError("Login cancelado ou recusado (" + *query->error + ").");
      if (query->state && *query->state == expected_state && query->code) return *query->code;
    }
    if (!ready.incoming) continue;
    const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
      return listener_failure(errno);
    }
    open.add(Connection(fd));
  }
}

}  // namespace orvale_app_lib::account
