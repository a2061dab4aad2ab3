#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace orvale_test {

// Sends the process's standard error into a pipe while it lives, so a test
// can read lines that other threads write there.
class StderrPipe {
 public:
  StderrPipe() {
    if (::pipe(fds_) != 0) return;
    saved_ = ::dup(2);
    ::dup2(fds_[1], 2);
  }
  ~StderrPipe() {
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  StderrPipe(const StderrPipe&) = delete;
  StderrPipe& operator=(const StderrPipe&) = delete;

  // The next line, line feed included; what came so far when none arrives in time.
  std::string read_line(std::chrono::milliseconds give_up = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + give_up;
    std::string line;
    while (line.empty() || line.back() != '\n') {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd p{fds_[0], POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char c;
      if (::read(fds_[0], &c, 1) != 1) break;
      line.push_back(c);
    }
    return line;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

}  // namespace orvale_test
