// Needs a keychain: run under tools/with-session.sh.
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <regex>

#include "account/loopback_listener.h"
#include "commands/account_commands.h"
#include "config/config_file.h"
#include "devservice/standin_service.h"
#include "secrets/secrets.h"
#include "support/account_session.h"
#include "support/browser_app.h"
#include "support/loopback.h"

namespace orvale_app_lib::account {
namespace {

using namespace std::chrono_literals;
using orvale_test::BrowserApp;

// Each test builds its own StandinService, an AccountState pointed at that service's base URL and
// the test's refresh-token key, and a BrowserApp in a temporary folder; tests then drive the
// provider page by replacing app_->browser.
class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvale_test::bypass_proxies_for_loopback();
    // One free port goes both to the login options and to the scenario's login_port, so the
    // service and the local listener agree on it.
    options_.port = orvale_test::free_loopback_port();
    options_.redirect_wait = 60s;  // a guard; every test ends long before
    orvale_standin::Scenario scenario;
    scenario.login_port = options_.port;
    standin_ = std::make_unique<orvale_standin::StandinService>(scenario);
    // A fatal assertion in SetUp stops the test body from running, so no test talks to a service
    // that failed to start.
    ASSERT_TRUE(standin_->start());
    state_ =
        std::make_unique<AccountState>(orvale_test::session_settings(standin_->base_url(), key_));
    app_ = std::make_unique<BrowserApp>(dir_.path());
  }

  // account_login blocks until the browser step ends or redirect_wait runs out, as the concurrent
  // test relies on.
  Result<AccountUser> sign_in() { return commands::account_login(*app_, *state_, options_); }
  // An empty optional means no refresh token is stored under key_.
  std::optional<std::string> stored_refresh_token() { return *secrets::load(key_.key()); }
  // Binding succeeds only once the login listener has let go of the port.
  bool port_is_free() { return LoopbackListener::bind(options_.port).ok(); }

  // Members are destroyed in reverse order, so app_, which holds dir_.path(), goes before the
  // temporary folder does.
  orvale_test::TempDir dir_;
  orvale_test::TestRefreshTokenKey key_;
  LoginOptions options_;
  std::unique_ptr<orvale_standin::StandinService> standin_;
  std::unique_ptr<AccountState> state_;
  std::unique_ptr<BrowserApp> app_;
};

TEST_F(SignInTest, WholeSignInStoresTheSession) {
  std::promise<std::string> shown;
  // The promise can be set once; that is why the callback is replaced at the second sign-in below.
  app_->browser = [&shown](const std::string& url) {
    shown.set_value(BrowserApp::sign_in(url, "approve"));
  };

  auto user = sign_in();
  ASSERT_TRUE(user.ok()) << user.error().message;
  EXPECT_EQ(user->display_name, "DJ Local");
  // get() waits for the page text shown after approval.
  EXPECT_NE(shown.get_future().get().find("Login concluído"), std::string::npos);
  EXPECT_TRUE(port_is_free());

  // The refresh token lives in the keychain, the access token only in memory.
  const auto live = standin_->live_refresh_tokens();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(stored_refresh_token(), live[0]);
  ASSERT_TRUE(state_->cached().has_value());
  auto token = state_->access_token();
  ASSERT_TRUE(token.ok());
  // No refresh call was made, so access_token() was served from the token kept in memory.
  EXPECT_EQ(standin_->received().refreshes, 0);

  // The exchange carries exactly seven strings, in ascending key order.
  const auto cfg = config::load(dir_.path());
  ASSERT_TRUE(cfg.ok() && cfg->installation_id);
  EXPECT_TRUE(std::regex_match(
      *cfg->installation_id,
      std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  // The regex pins both the key order and every value; a 43-character base64url verifier is what
  // 32 bytes encode to without padding.
  const auto raw = standin_->received().sign_in_exchanges.at(0);
  EXPECT_TRUE(std::regex_match(
      raw,
      std::regex(
          R"(\{"appVersion":"0\.1\.1","arch":"x64","code":"[^"]+","codeVerifier":"[A-Za-z0-9_-]{43}",)"
          R"("installationId":")" +
          *cfg->installation_id + R"(","platform":"linux","state":"[^"]+"\})")))
      << raw;
  const std::string config_text = orvale_test::read_text(dir_ / "config.json");
  // Neither token may appear anywhere in the settings file text.
  EXPECT_EQ(config_text.find(live[0]), std::string::npos);
  EXPECT_EQ(config_text.find(*token), std::string::npos);

  // A later sign-in reports the same installation.
  app_->browser = [](const std::string& url) { BrowserApp::sign_in(url, "approve"); };
  ASSERT_TRUE(sign_in().ok());
  const auto second = nlohmann::json::parse(standin_->received().sign_in_exchanges.at(1));
  EXPECT_EQ(second["installationId"], *cfg->installation_id);
}

TEST_F(SignInTest, RefusalAtTheProviderEndsTheSignIn) {
  app_->browser = [](const std::string& url) { BrowserApp::sign_in(url, "deny"); };
  auto user = sign_in();
  ASSERT_FALSE(user.ok());
  EXPECT_EQ(user.error().message, "Login cancelado ou recusado (access_denied).");
  EXPECT_FALSE(stored_refresh_token());
  EXPECT_TRUE(port_is_free());
  // The installation id was saved before the service was contacted, and stays.
  EXPECT_TRUE(config::load(dir_.path())->installation_id.has_value());
}

// The first sign-in is left waiting on the port; a second one meanwhile must fail to bind it, and
// the first must still finish afterwards.
TEST_F(SignInTest, SecondSignInFailsOnTheBusyPortAndTheFirstGoesOn) {
  std::promise<std::string> first_url;
  // The callback only records the URL, so the first sign-in keeps holding the port while waiting
  // for its redirect.
  app_->browser = [&first_url](const std::string& url) { first_url.set_value(url); };
  auto first = std::async(std::launch::async, [this] { return sign_in(); });
  const std::string url = first_url.get_future().get();  // the first one now waits

  // The second attempt must fail at the port, before any browser step.
  app_->browser = nullptr;
  auto second = sign_in();
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().message, "Não foi possível abrir a porta local " +
                                        std::to_string(options_.port) +
                                        " para o login: Address already in use");

  // The test itself completes the first flow, which unblocks first.get().
  BrowserApp::sign_in(url, "approve");
  auto user = first.get();
  ASSERT_TRUE(user.ok()) << user.error().message;
  EXPECT_TRUE(stored_refresh_token().has_value());
}

TEST_F(SignInTest, FailuresBeforeTheBrowserLeaveNothingOpen) {
  // Each failure is undone before the next, so every sign-in fails one step later than the one
  // before.
  standin_->refuse("/api/auth/spotify/url", 503);
  auto refused = sign_in();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Não foi possível iniciar o login. Tente novamente.");
  EXPECT_TRUE(app_->opened_urls().empty());
  // Status 0 lifts the refusal; the next attempt gets past the URL step and fails on the browser
  // instead.
  standin_->refuse("/api/auth/spotify/url", 0);

  // The open_fails text is passed on at the end of the error message.
  app_->open_fails = "no browser";
  auto no_browser = sign_in();
  ASSERT_FALSE(no_browser.ok());
  EXPECT_EQ(no_browser.error().message,
            "Não foi possível abrir o navegador para o login: no browser");
  EXPECT_TRUE(port_is_free());
  app_->open_fails.reset();

  app_->config_dir_fails = true;
  auto no_folder = sign_in();
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().message, "unknown path");
}

// The browser step succeeds, but the code exchange is turned away, so neither the keychain nor the
// cached user may change.
TEST_F(SignInTest, RefusedCodeExchangeStoresNothing) {
  standin_->refuse("/api/auth/spotify/callback", 400);
  app_->browser = [](const std::string& url) { BrowserApp::sign_in(url, "approve"); };
  auto user = sign_in();
  ASSERT_FALSE(user.ok());
  EXPECT_EQ(user.error().message, "O servidor recusou o login. Tente novamente.");
  EXPECT_FALSE(stored_refresh_token());
  EXPECT_FALSE(state_->cached());
}

}  // namespace
}  // namespace orvale_app_lib::account
