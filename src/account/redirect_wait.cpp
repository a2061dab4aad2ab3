#include "account/redirect_wait.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "account/redirect_request.h"
#include "http/utf8_lossy.h"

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
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // One read, bounded by the deadline; a failure or silence reads as nothing.
  std::string read_once(Clock::time_point deadline) const {
    if (wait_ready(fd_, POLLIN, deadline) != Readiness::ready) return {};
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

}  // namespace

Result<std::string> wait_for_redirect(LoopbackListener listener, const std::string& expected_state,
                                      std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    if (time_left(deadline) == 0) return AppError(kTimedOut);
    const Readiness incoming = wait_ready(listener.fd(), POLLIN, deadline);
    if (incoming == Readiness::timed_out) continue;
    if (incoming == Readiness::failed) {
      return AppError("Falha no servidor local de login: " + AppError::from_errno(errno).message);
    }
    const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
      return AppError("Falha no servidor local de login: " + AppError::from_errno(errno).message);
    }
    Connection connection(fd);
    const std::string request = http::utf8_lossy(connection.read_once(deadline));
    connection.answer(redirect_answer(), deadline);

    const auto query = parse_redirect_request(request);
    if (!query) continue;
    if (query->error) return AppError("Login cancelado ou recusado (" + *query->error + ").");
    if (query->state && *query->state == expected_state && query->code) return *query->code;
  }
}

}  // namespace orvale_app_lib::account
