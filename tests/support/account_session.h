#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>

#include "account/account_state.h"
#include "secrets/secrets.h"

namespace orvale_test {

// A keychain entry of this test alone, so tests running side by side never
// share a session; removed when the test ends.
class TestRefreshTokenKey {
 public:
  TestRefreshTokenKey() {
    static std::atomic<int> next{0};
    key_ = "orvale_refresh_token_test_" + std::to_string(::getpid()) + "_" + std::to_string(next++);
  }
  ~TestRefreshTokenKey() { (void)orvale_app_lib::secrets::delete_(key_); }
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

// The call limit is a guard by default: the stand-ins answer at once.
inline orvale_app_lib::account::AccountSettings session_settings(
    const std::string& base_url, const TestRefreshTokenKey& key,
    std::chrono::milliseconds call_timeout = std::chrono::seconds(60)) {
  orvale_app_lib::account::AccountSettings s;
  s.service.base_url = base_url;
  s.refresh_token_key = key.key();
  s.call_timeout = call_timeout;
  return s;
}

}  // namespace orvale_test
