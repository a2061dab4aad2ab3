#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "account/login_records.h"
#include "error/result.h"
#include "http/service_config.h"

namespace orvale_app_lib::account {

struct CachedAccessToken {
  std::string token;
  std::chrono::steady_clock::time_point expires_at;
};

// What the session depends on; tests point it at loopback doubles and at a
// keychain entry of their own.
struct AccountSettings {
  http::ServiceConfig service = http::ServiceConfig::built_in();
  std::string refresh_token_key = "orvale_refresh_token";
  std::chrono::seconds token_lifetime{3000};
  std::chrono::milliseconds call_timeout{10'000};
  // Told each time a caller has joined the refresh in flight, so that a test
  // can hold that refresh until its followers are waiting for it.
  std::function<void()> on_joined_refresh;
};

// The shared sign-in state: the access token lives only here, the refresh
// token only in the keychain. The cache lock is never held across a network
// or keychain call.
class AccountState {
 public:
  AccountState();
  explicit AccountState(AccountSettings settings);

  // A valid access token, refreshing the session when the cache is empty or
  // stale. Concurrent callers share one refresh.
  Result<std::string> access_token();
  // Keeps a new session: refresh token to the keychain, access token cached.
  Result<void> store_session(const LoginResultResponse& login);
  // Revokes the session at the service as far as it can and forgets it.
  // Waits for a refresh in flight, so that refresh cannot store it again.
  Result<void> logout();

  std::optional<CachedAccessToken> cached() const;
  const AccountSettings& settings() const { return settings_; }
  const http::ServiceConfig& service() const { return settings_.service; }

 private:
  std::optional<std::string> valid_cached_token() const;
  // Both run with session_mu_ held.
  Result<std::string> refresh();
  Result<void> keep_session(const LoginResultResponse& login);

  const AccountSettings settings_;

  mutable std::mutex mu_;  // guards token_ and refreshing_
  std::optional<CachedAccessToken> token_;
  std::optional<std::shared_future<Result<std::string>>> refreshing_;

  // Orders refreshes, stores and sign-outs: one session change at a time.
  std::mutex session_mu_;
};

}  // namespace orvale_app_lib::account
