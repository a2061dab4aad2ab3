/*
 * Carries either a value or an AppError, so a fallible call answers one object that the caller
 * tests with ok() before reading value() or error(). Reading the wrong side trips an assert in
 * debug builds. Result<void> holds only an optional error. ORVALE_TRY and ORVALE_ASSIGN unwrap a
 * Result inside a function that itself returns a Result, and hand any error up unchanged.
 */
#pragma once

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "error/app_error.h"

namespace orvale_app_lib {

// Minimal expected<T, AppError>: every fallible operation answers one of these.
template <typename T>
class [[nodiscard]] Result {
 public:
  // Both constructors are implicit, so a function returning Result<T> can simply return a T or an
  // AppError, as `return AppError::from_errno(errno);` does throughout.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(AppError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  // Moves the value out of a temporary Result, so ORVALE_ASSIGN takes a UniqueFd or string without
  // a copy.
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const AppError& error() const& {
    assert(!ok());
    return std::get<1>(v_);
  }
  AppError&& error() && {
    assert(!ok());
    return std::get<1>(std::move(v_));
  }

 private:
  // Index 0 is the value and index 1 the error; ok() reads only the index.
  std::variant<T, AppError> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(AppError error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const AppError& error() const& {
    assert(!ok());
    return *error_;
  }
  AppError&& error() && {
    assert(!ok());
    return std::move(*error_);
  }

 private:
  // Empty means success, so a default-made Result<void> is ok.
  std::optional<AppError> error_;
};

inline Result<void> ok() { return {}; }

}  // namespace orvale_app_lib

// Early return of a failed Result from the enclosing function.
#define ORVALE_TRY(expr)                                                   \
  do {                                                                     \
    auto&& orvale_try_result_ = (expr);                                    \
    if (!orvale_try_result_) return std::move(orvale_try_result_).error(); \
  } while (0)

// Two levels, so that __LINE__ is expanded to its number before ## pastes it.
#define ORVALE_CONCAT_INNER(a, b) a##b
#define ORVALE_CONCAT(a, b) ORVALE_CONCAT_INNER(a, b)
// Binds the value of a successful Result, or returns its error.
#define ORVALE_ASSIGN(lhs, expr) ORVALE_ASSIGN_IMPL(ORVALE_CONCAT(orvale_r_, __LINE__), lhs, expr)
// The temporary is named from __LINE__, so assignments on separate lines of one scope do not
// clash; lhs may declare a new variable, as `const UniqueFd fd` does.
#define ORVALE_ASSIGN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                       \
  if (!tmp) return std::move(tmp).error(); \
  lhs = std::move(tmp).value()
