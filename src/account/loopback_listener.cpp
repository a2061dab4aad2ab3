/*
 * Owns one listening TCP socket on 127.0.0.1. bind creates it non-blocking and close-on-exec, and
 * a move leaves -1 in the source, so only one object closes the descriptor.
 */
#include "account/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace orvale_app_lib::account {

Result<LoopbackListener> LoopbackListener::bind(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return AppError::from_errno(errno);
  // As usual for listeners: a port left in TIME_WAIT by the last sign-in can
  // be taken again, while a port another listener holds still cannot.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Listens with a backlog of 128.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, 128) != 0) {
    // errno is saved before close, which could overwrite it.
    const int err = errno;
    ::close(fd);
    return AppError::from_errno(err);
  }
  // Reads back the bound port. When port is 0 the system picks one, so port() gives the real port,
  // not the requested 0.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return LoopbackListener(fd, ntohs(addr.sin_port));
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
  // A self-move is skipped, because it would close the descriptor and then take the closed one
  // back.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    port_ = other.port_;
  }
  return *this;
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace orvale_app_lib::account
