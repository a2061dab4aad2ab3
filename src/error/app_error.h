#pragma once

#include <string>
#include <system_error>
#include <utility>

#include "error/cause_text.h"

namespace orvale_app_lib {

// The core's one error: a single user-facing message, no codes or kinds.
struct AppError {
  std::string message;

  AppError() = default;
  explicit AppError(std::string m) : message(std::move(m)) {}

  // A file-system error's own text, in the user's language for the common
  // causes (see cause_text.h); nothing is added before or after it.
  static AppError from_io(const std::error_code& ec) { return AppError(system_error_text(ec)); }
  static AppError from_errno(int err) {
    return from_io(std::error_code(err, std::generic_category()));
  }

  const std::string& what() const { return message; }
  bool operator==(const AppError&) const = default;
};

}  // namespace orvale_app_lib
