// Needs a keychain: run under tools/with-session.sh.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <semaphore>
#include <thread>

#include "account/account_state.h"
#include "devservice/standin_service.h"
#include "secrets/secrets.h"
#include "support/account_session.h"
#include "support/http_double.h"
#include "support/loopback.h"

namespace orvale_app_lib::account {
namespace {

using namespace std::chrono_literals;

// The refresh route, used for hooks and refusals.
constexpr const char* kRefresh = "/api/auth/refresh";

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvale_test::bypass_proxies_for_loopback();
    ASSERT_TRUE(standin_.start());
  }
  void TearDown() override {
    // Opening the gate first means no request handler is still blocked on it when the service
    // stops.
    gate_.open();
    standin_.stop();
  }

  // A new AccountState starts with nothing cached, like an app restart; only the stored refresh
  // token carries over.
  std::unique_ptr<AccountState> restart(AccountSettings settings) {
    return std::make_unique<AccountState>(std::move(settings));
  }
  AccountSettings settings() { return orvale_test::session_settings(standin_.base_url(), key_); }
  // Settings whose callers count themselves in as they join a refresh in flight.
  AccountSettings joining_settings() {
    auto s = settings();
    // Releases the semaphore once for each caller that joins a refresh already in flight.
    s.on_joined_refresh = [this] { joined_.release(); };
    return s;
  }
  void wait_for_joined(int callers) {
    // Blocks until that many callers have joined.
    for (int i = 0; i < callers; ++i) joined_.acquire();
  }
  void store(const std::string& refresh_token) {
    ASSERT_TRUE(secrets::save(key_.key(), refresh_token).ok());
  }
  // Dereferences the load result; nullopt means nothing is stored under the key.
  std::optional<std::string> stored() { return *secrets::load(key_.key()); }

  // Refreshes reach the service but wait there until the gate opens.
  void hold_refreshes() {
    standin_.before(kRefresh, [this] {
      // call_once sets the promise only on the first refresh, since a second set_value on it would
      // throw.
      std::call_once(first_refresh_, [this] { refresh_arrived_.set_value(); });
      gate_.wait();
    });
  }
  // The promise's future can be taken only once, so this can be called once per test.
  void wait_for_held_refresh() { refresh_arrived_.get_future().wait(); }

  orvale_test::TestRefreshTokenKey key_;
  orvale_standin::StandinService standin_;
  orvale_test::Gate gate_;
  std::promise<void> refresh_arrived_;
  std::once_flag first_refresh_;
  std::counting_semaphore<> joined_{0};
};

TEST_F(SessionTest, RestartRefreshesOnceThenServesTheCache) {
  const std::string first = standin_.issue_session();
  store(first);
  auto state = restart(settings());
  auto a = state->access_token();
  ASSERT_TRUE(a.ok()) << a.error().message;
  auto b = state->access_token();
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(*a, *b);
  // The second call is served from the cache, so only one refresh reaches the service.
  EXPECT_EQ(standin_.received().refreshes, 1);
  // The used refresh token was replaced by the new one.
  ASSERT_TRUE(stored().has_value());
  EXPECT_NE(*stored(), first);
  // The refresh rotated the token: the old one is gone, and the stored one is the only live one.
  EXPECT_EQ(standin_.live_refresh_tokens(), std::vector<std::string>{*stored()});
}

TEST_F(SessionTest, StaleTokenRefreshes) {
  store(standin_.issue_session());
  auto s = settings();
  // A lifetime of zero makes every cached token stale, so each call refreshes: two refreshes, and
  // the stored token changes.
  s.token_lifetime = 0s;
  auto state = restart(s);
  ASSERT_TRUE(state->access_token().ok());
  const auto after_first = stored();
  ASSERT_TRUE(state->access_token().ok());
  EXPECT_EQ(standin_.received().refreshes, 2);
  EXPECT_NE(stored(), after_first);
}

TEST_F(SessionTest, RefusedRefreshDeletesTheStoredToken) {
  // A 401 and a 500 are both treated as a refusal that deletes the stored token; each iteration
  // stores a token again first.
  for (int status : {401, 500}) {
    SCOPED_TRACE(status);
    store("rt-any");
    standin_.refuse(kRefresh, status);
    auto state = restart(settings());
    auto refused = state->access_token();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "Sessão expirada. Faça login novamente.");
    EXPECT_FALSE(stored());
    const int refreshes = standin_.received().refreshes;
    auto none = state->access_token();
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message, "Sessão não encontrada. Faça login novamente.");
    EXPECT_EQ(standin_.received().refreshes, refreshes);  // no request without a token
    standin_.refuse(kRefresh, 0);
  }
}

// Neither a refresh that cannot connect nor one that times out is a refusal, so the stored token
// is kept.
TEST_F(SessionTest, RefreshWithoutAnAnswerKeepsTheStoredToken) {
  store("rt-keep");
  {
    auto s = settings();
    s.service.base_url =
        "http://127.0.0.1:" + std::to_string(orvale_test::free_loopback_port()) + "/api";
    auto failed = restart(s)->access_token();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message.rfind("Falha ao renovar a sessão: ", 0), 0u)
        << failed.error().message;
  }
  {
    // The handler blocks until TearDown opens the gate, so this refresh never gets an answer
    // within 200 ms.
    standin_.before(kRefresh, [this] { gate_.wait(); });
    auto timed_out =
        restart(orvale_test::session_settings(standin_.base_url(), key_, 200ms))->access_token();
    ASSERT_FALSE(timed_out.ok());
    EXPECT_EQ(timed_out.error().message.rfind("Falha ao renovar a sessão: ", 0), 0u);
  }
  EXPECT_EQ(stored(), "rt-keep");
}

TEST_F(SessionTest, ConcurrentCallersShareOneRefresh) {
  store(standin_.issue_session());
  auto state = restart(joining_settings());
  hold_refreshes();

  constexpr int kCallers = 6;
  std::vector<std::future<Result<std::string>>> callers;
  callers.push_back(std::async(std::launch::async, [&] { return state->access_token(); }));
  wait_for_held_refresh();  // one refresh is in flight
  for (int i = 1; i < kCallers; ++i) {
    callers.push_back(std::async(std::launch::async, [&] { return state->access_token(); }));
  }
  // The gate opens only after all five followers have joined, so none of them can start a refresh
  // of its own.
  wait_for_joined(kCallers - 1);
  gate_.open();

  std::optional<std::string> token;
  for (auto& c : callers) {
    auto r = c.get();
    ASSERT_TRUE(r.ok()) << r.error().message;
    // The first token is the reference; every caller must get the same one.
    if (!token) token = *r;
    EXPECT_EQ(*r, *token);
  }
  EXPECT_EQ(standin_.received().refreshes, 1);
  EXPECT_TRUE(stored().has_value());
}

TEST_F(SessionTest, ConcurrentCallersShareARefusedRefresh) {
  store("rt-refused");
  standin_.refuse(kRefresh, 401);
  auto state = restart(joining_settings());
  hold_refreshes();
  auto leader = std::async(std::launch::async, [&] { return state->access_token(); });
  wait_for_held_refresh();
  // A follower arriving after the refusal would find no session instead.
  auto follower = std::async(std::launch::async, [&] { return state->access_token(); });
  // The follower has joined before the gate opens, so it shares the leader's refused refresh.
  wait_for_joined(1);
  gate_.open();
  for (auto* f : {&leader, &follower}) {
    auto r = f->get();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Sessão expirada. Faça login novamente.");
  }
  EXPECT_EQ(standin_.received().refreshes, 1);
}

TEST_F(SessionTest, SignOutAfterARefreshInFlightLeavesNoSession) {
  store(standin_.issue_session());
  auto state = restart(settings());
  // The service has rotated the token; its answer is held back.
  std::promise<void> refresh_done;
  // This hook runs after the service has rotated the token but before its answer is sent.
  standin_.after(kRefresh, [&] {
    refresh_done.set_value();
    gate_.wait();
  });
  auto refreshing = std::async(std::launch::async, [&] { return state->access_token(); });
  refresh_done.get_future().wait();
  auto signing_out = std::async(std::launch::async, [&] { return state->logout(); });
  // A short sleep lets the sign-out start; that it waits for the refresh cannot be observed
  // directly.
  std::this_thread::sleep_for(50ms);  // the sign-out is waiting for the refresh
  gate_.open();

  EXPECT_TRUE(refreshing.get().ok());
  EXPECT_TRUE(signing_out.get().ok());
  EXPECT_FALSE(stored());
  EXPECT_FALSE(state->cached());
  // No live token remains, so the sign-out revoked the rotated token, not the one stored before
  // the refresh.
  EXPECT_TRUE(standin_.live_refresh_tokens().empty());  // the rotated token was revoked
  auto after = state->access_token();
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error().message, "Sessão não encontrada. Faça login novamente.");
}

TEST_F(SessionTest, SignOut) {
  // Reachable service: the token is revoked there and forgotten here.
  store(standin_.issue_session());
  auto state = restart(settings());
  ASSERT_TRUE(state->access_token().ok());
  ASSERT_TRUE(state->logout().ok());
  EXPECT_EQ(standin_.received().logouts, 1);
  EXPECT_TRUE(standin_.live_refresh_tokens().empty());
  EXPECT_FALSE(stored());
  EXPECT_FALSE(state->cached());

  // Nothing stored: nothing is sent.
  ASSERT_TRUE(state->logout().ok());
  // The logout count stays at 1.
  EXPECT_EQ(standin_.received().logouts, 1);

  // Unreachable service: the local session still goes.
  store("rt-unreachable");
  auto s = settings();
  s.service.base_url =
      "http://127.0.0.1:" + std::to_string(orvale_test::free_loopback_port()) + "/api";
  auto offline = restart(s);
  LoginResultResponse login;
  login.access_token = "at";
  login.refresh_token = "rt-unreachable";
  // store_session seeds the cache so the sign-out has a local session to clear although the
  // service is unreachable.
  ASSERT_TRUE(offline->store_session(login).ok());
  ASSERT_TRUE(offline->logout().ok());
  EXPECT_FALSE(stored());
  EXPECT_FALSE(offline->cached());
}

}  // namespace
}  // namespace orvale_app_lib::account
