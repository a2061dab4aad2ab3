// slskd 0.26's request limiters, as the stand-in holds them, and the
// client keeping within them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <thread>

#include "download/slskd/slskd_standin_fixture.h"
#include "download/slskd/slskd_state.h"

namespace sl = orvale_app_lib::download::slskd;
namespace sa = orvale_slskd_standin;
using namespace std::chrono_literals;

namespace {

const std::string kBusyText =
    "Only one concurrent operation is permitted. Wait until the previous request completes";
const std::string kGood =
    "@@share\\Musica\\Vila Neon\\Luz da Cidade\\Vila Neon - Luz da Cidade.mp3";

// Fast waits; a busy daemon is asked `attempts` times in all.
sl::SoulseekTimings fast(int attempts) {
  sl::SoulseekTimings t{20ms, 180s, 20ms, 200ms};
  t.busy_wait = 1ms;
  t.busy_attempts = attempts;
  return t;
}

// The two limited requests, each with its limiter and the status slskd
// answers when it takes one.
struct Limited {
  const char* what;
  sa::RequestLimiter& (*limiter)(sa::RequestLimiters&);
  int permits;
  std::string path;
  std::string body;
  int taken;
};

std::vector<Limited> limited_requests() {
  return {
      {"search start", [](sa::RequestLimiters& l) -> sa::RequestLimiter& { return l.search_start; },
       1, "/api/v0/searches", R"({"searchText":"Luz da Cidade"})", 200},
      {"download request",
       [](sa::RequestLimiters& l) -> sa::RequestLimiter& { return l.download_request; }, 2,
       "/api/v0/transfers/downloads/vila.neon",
       nlohmann::json::array({{{"filename", kGood}, {"size", 0}}}).dump(), 201},
  };
}

// Waits for the limiter to have refused `count` requests in all; a guard
// against a hang, not a measurement.
bool refused_at_least(const sa::RequestLimiter& limiter, std::size_t count) {
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (limiter.refused() < count && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(1ms);
  return limiter.refused() >= count;
}

}  // namespace

TEST(SlskdStandinLimiters, RefuseARequestPastThemAsSlskdDoes) {
  for (const Limited& l : limited_requests()) {
    SCOPED_TRACE(l.what);
    orvale_test::SlskdStandin daemon;
    sa::RequestLimiter& limiter = l.limiter(daemon.limiters());
    httplib::Client client("127.0.0.1", daemon.port());
    const httplib::Headers key = {{"X-API-Key", daemon.local_connection().api_key}};

    // Another client's requests hold every permit.
    for (int i = 0; i < l.permits; ++i) ASSERT_TRUE(limiter.try_enter());
    auto refused = client.Post(l.path, key, l.body, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->body, kBusyText);
    EXPECT_EQ(refused->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(limiter.refused(), 1u);

    // One given back is one more request taken.
    limiter.leave();
    auto taken = client.Post(l.path, key, l.body, "application/json");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, l.taken) << taken->body;
    EXPECT_EQ(limiter.refused(), 1u);
  }
}

// A daemon kept busy by another client: the request is asked again until it
// is taken, and no more than the bound allows.
TEST(SlskdRequestLimits, ARequestRefusedAsBusyIsAskedAgainABoundedNumberOfTimes) {
  for (const Limited& l : limited_requests()) {
    SCOPED_TRACE(l.what);
    orvale_test::SlskdStandin daemon;
    orvale_test::TempDir staging;
    sa::RequestLimiter& limiter = l.limiter(daemon.limiters());
    const sl::Connection c = daemon.local_connection();
    const bool search = l.taken == 200;
    const auto ask = [&](const sl::SoulseekTimings& t) -> std::optional<std::string> {
      if (search) {
        auto found = c.search_one("Vila Neon Luz da Cidade", t);
        if (!found) return found.error().message;
        EXPECT_EQ(found->size(), 1u);
        return std::nullopt;
      }
      auto done = c.download("vila.neon", kGood, 0, staging.path(), t);
      if (!done) return done.error().message;
      sl::remove_completed_download(*done);
      return std::nullopt;
    };

    for (int i = 0; i < l.permits; ++i) ASSERT_TRUE(limiter.try_enter());
    std::optional<std::string> first;
    std::thread asking([&] { first = ask(fast(100'000)); });
    // Refused twice, then the other client is done.
    const bool refused = refused_at_least(limiter, 2);
    for (int i = 0; i < l.permits; ++i) limiter.leave();
    asking.join();
    ASSERT_TRUE(refused);
    EXPECT_EQ(first, std::nullopt) << *first;

    // A daemon that stays busy: three requests in all, then the refusal.
    for (int i = 0; i < l.permits; ++i) ASSERT_TRUE(limiter.try_enter());
    const std::size_t before = limiter.refused();
    const auto given_up = ask(fast(3));
    for (int i = 0; i < l.permits; ++i) limiter.leave();
    EXPECT_EQ(limiter.refused(), before + 3);
    EXPECT_EQ(given_up, search ? "Soulseek recusou a pesquisa 'Vila Neon Luz da Cidade' (429 Too "
                                 "Many Requests)."
                               : "Soulseek recusou o download de '" + kGood +
                                     "' de vila.neon (429 Too Many Requests).");
  }
}

// Many tasks through copies of one connection: the daemon never sees more
// than its limiters take, so it refuses nothing, though nothing is asked again.
TEST(SlskdRequestLimits, CopiesOfOneConnectionKeepWithinTheDaemonsLimiters) {
  sa::Scenario slow;
  slow.operation_time = 30ms;
  orvale_test::SlskdStandin daemon(slow);
  const sl::Connection c = daemon.local_connection();
  const std::pair<std::string, std::string> files[] = {
      {"vila.neon", kGood},
      {"honesto_tag", "@@hostil\\Hostil\\Hostil - Caso Honesto.mp3"},
      {"honesto_128", "@@hostil\\Hostil\\Hostil - Caso Modesto.mp3"},
      {"honesto_enchimento", "@@hostil\\Hostil\\Hostil - Caso Enchimento.mp3"},
  };
  std::vector<std::string> failures;
  std::mutex mu;
  std::vector<std::thread> tasks;
  for (const auto& [user, file] : files) {
    tasks.emplace_back([&, user = user, file = file] {
      const sl::Connection own = c;
      orvale_test::TempDir staging;
      for (int i = 0; i < 3; ++i) {
        auto found = own.search_one("Hostil Caso", fast(1));
        if (!found) {
          std::lock_guard lock(mu);
          failures.push_back(found.error().message);
        }
      }
      auto done = own.download(user, file, 0, staging.path(), fast(1));
      std::lock_guard lock(mu);
      if (!done) failures.push_back(done.error().message);
    });
  }
  for (auto& t : tasks) t.join();
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(daemon.limiters().search_start.refused(), 0u);
  EXPECT_EQ(daemon.limiters().download_request.refused(), 0u);
}
