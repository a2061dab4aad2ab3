#pragma once

#include <chrono>
#include <string>

#include "account/loopback_listener.h"
#include "error/result.h"

namespace orvale_app_lib::account {

inline constexpr std::chrono::milliseconds kRedirectWait{180'000};

// Waits for the browser's return to the listener and answers its `code`.
// Every connection is answered; one with another state or without a code is
// ignored. Each is read once its request arrives, so a silent one holds back
// no other. The whole wait, reads included, ends at `wait` from now.
Result<std::string> wait_for_redirect(LoopbackListener listener, const std::string& expected_state,
                                      std::chrono::milliseconds wait = kRedirectWait);

}  // namespace orvale_app_lib::account
