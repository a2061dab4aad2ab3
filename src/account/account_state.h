#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace orvale_app_lib::account {

struct CachedAccessToken {
  std::string token;
  std::chrono::steady_clock::time_point expires_at;
};

// The shared sign-in state: only the cached access token, behind a lock that
// is never held across a network or keychain call.
class AccountState {
 public:
  std::optional<CachedAccessToken> cached() const {
    std::lock_guard lock(mu_);
    return token_;
  }

 private:
  mutable std::mutex mu_;
  std::optional<CachedAccessToken> token_;
};

}  // namespace orvale_app_lib::account
