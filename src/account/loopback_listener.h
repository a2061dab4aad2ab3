#pragma once

#include <cstdint>

#include "error/result.h"

namespace orvale_app_lib::account {

// A non-blocking TCP listener on 127.0.0.1, closed when dropped.
class LoopbackListener {
 public:
  // The error's message is the system's own text.
  static Result<LoopbackListener> bind(std::uint16_t port);

  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&& other) noexcept;
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  ~LoopbackListener();

  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }

 private:
  LoopbackListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace orvale_app_lib::account
