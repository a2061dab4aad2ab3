#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace orvale_app_lib::platform {

// Cuts a byte stream into lines at "\n", "\r\n" or a lone "\r" (progress
// meters redraw with a bare carriage return); the line end is dropped. A line
// is held only up to `max_line` bytes.
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t max_line = std::numeric_limits<std::size_t>::max())
      : max_line_(max_line) {}

  // False once a line has grown past the bound; the rest of `bytes` is not cut.
  template <typename Emit>
  bool feed(std::string_view bytes, Emit&& emit) {
    for (char c : bytes) {
      if (c == '\n' && after_cr_) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = c == '\r';
      if (c == '\n' || c == '\r') {
        emit(std::move(partial_));
        partial_.clear();
      } else {
        if (partial_.size() >= max_line_) return false;
        partial_.push_back(c);
      }
    }
    return true;
  }
  // A last line without a line end still counts.
  template <typename Emit>
  void finish(Emit&& emit) {
    if (!partial_.empty()) emit(std::move(partial_));
    partial_.clear();
    after_cr_ = false;
  }

 private:
  std::size_t max_line_;
  std::string partial_;
  bool after_cr_ = false;
};

}  // namespace orvale_app_lib::platform
