#include "download/slskd/port_check.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orvale_app_lib::download::slskd {

namespace {

// 0 when a listening socket could be bound to `address`, else the errno.
int try_listen(const addrinfo& address) {
  const int fd =
      ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) return errno;
  // As a server would bind it: a port held only by closing connections is free.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  int err = 0;
  if (::bind(fd, address.ai_addr, address.ai_addrlen) != 0 || ::listen(fd, 1) != 0) err = errno;
  ::close(fd);
  return err;
}

}  // namespace

Result<void> check_port_available(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return {};
  int last = 0;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    last = try_listen(*a);
    if (last == 0) break;
  }
  ::freeaddrinfo(found);
  if (last == EADDRINUSE) {
    return AppError("A porta " + std::to_string(port) +
                    " já está em uso por outro programa. Feche o que estiver usando essa porta ou "
                    "escolha outra em Configurações avançadas.");
  }
  return {};
}

}  // namespace orvale_app_lib::download::slskd
