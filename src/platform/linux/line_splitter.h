#pragma once

#include <string>
#include <string_view>

namespace orvale_app_lib::platform {

// Cuts a byte stream into lines at "\n", "\r\n" or a lone "\r" (progress
// meters redraw with a bare carriage return); the line end is dropped.
class LineSplitter {
 public:
  template <typename Emit>
  void feed(std::string_view bytes, Emit&& emit) {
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
        partial_.push_back(c);
      }
    }
  }
  // A last line without a line end still counts.
  template <typename Emit>
  void finish(Emit&& emit) {
    if (!partial_.empty()) emit(std::move(partial_));
    partial_.clear();
    after_cr_ = false;
  }

 private:
  std::string partial_;
  bool after_cr_ = false;
};

}  // namespace orvale_app_lib::platform
