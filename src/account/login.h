#pragma once

#include <chrono>
#include <cstdint>

#include "account/account_state.h"
#include "account/account_user.h"
#include "account/device_info.h"
#include "account/redirect_wait.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::account {

inline constexpr std::uint16_t kLoginPort = 14742;

struct LoginOptions {
  std::uint16_t port = kLoginPort;
  std::chrono::milliseconds redirect_wait = kRedirectWait;
};

// The browser sign-in: login start, loopback listener, browser, redirect
// wait, code exchange, then the session is stored.
Result<AccountUser> login(const shell::AppHandle& app, AccountState& state,
                          const DeviceInfo& device, const LoginOptions& options = {});

}  // namespace orvale_app_lib::account
