/*
 * Tests SlskdState's session lifecycle: replacing a session, asking whether one is held, and
 * stopping it, which kills and reaps a spawned child process. Also checks how test_connection
 * turns the daemon's answers into messages, and that copies of one Connection work from many
 * threads at once. A final test checks that an empty API key is still sent as a header. The
 * daemons here are an HttpDouble or a bare loopback socket.
 */
#include "download/slskd/slskd_state.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "support/http_double.h"
#include "support/loopback.h"

namespace slskd = orvale_app_lib::download::slskd;
namespace platform = orvale_app_lib::platform;

TEST(SlskdState, StopKillsAndReapsTheChildOnce) {
  auto child = platform::spawn_discarding_output({"sleep", "600"}, "/");
  ASSERT_TRUE(child.ok()) << child.error().message;
  int pid = (*child)->pid();
  ASSERT_GT(pid, 0);

  slskd::SlskdState state;
  state.replace(slskd::SlskdSession{std::move(*child), {"http://127.0.0.1:5030", "key", nullptr}});
  ASSERT_TRUE(state.has_session());
  state.stop();
  EXPECT_FALSE(state.has_session());
  // Reaped: the pid no longer names any process, not even a zombie.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // Once stop has run, the session is empty, so a second stop has no child to wait for.
  state.stop();  // nothing left: returns at once
}

TEST(SlskdState, WithoutASessionNothingIsConnected) {
  slskd::SlskdState state;
  EXPECT_EQ(state.connection().error().message, "O slskd ainda não foi conectado.");
  EXPECT_EQ(state.test_connection().error().message, "O slskd ainda não foi conectado.");
  state.stop();
}

// Each case pairs an answer from /api/v0/application with the message prefix expected from
// test_connection.
TEST(SlskdState, TestConnectionReadsTheDaemonsLoginState) {
  orvale_test::bypass_proxies_for_loopback();
  struct Case {
    int status;
    std::string body;
    std::string message;  // empty: success
  } cases[] = {
      {200, R"({"server":{"state":"Connected, LoggedIn","isConnected":true,"isLoggedIn":true}})",
       ""},
      {200, R"({"server":{"isConnected":true,"isLoggedIn":"true"}})",
       "O slskd está rodando, mas não está conectado à rede Soulseek."},
      {200, R"({"server":{}})", "O slskd está rodando, mas não está conectado à rede Soulseek."},
      {401, "", "A API do slskd respondeu com erro (401 Unauthorized)."},
      {200, "<html>", "Resposta inesperada do slskd: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    orvale_test::HttpDouble daemon;
    daemon.server().Get("/api/v0/application",
                        [&](const httplib::Request& req, httplib::Response& res) {
                          EXPECT_EQ(req.get_header_value("X-API-Key"), "the-key");
                          res.status = c.status;
                          res.set_content(c.body, "application/json");
                        });
    daemon.start();
    slskd::SlskdState state;
    state.replace({nullptr, slskd::make_connection("127.0.0.1", daemon.port(), "the-key")});
    auto r = state.test_connection();
    if (c.message.empty()) {
      EXPECT_TRUE(r.ok()) << r.error().message;
    } else {
      ASSERT_FALSE(r.ok());
      // rfind(prefix, 0) == 0 is a starts-with test, since error details can follow the expected
      // prefix.
      EXPECT_EQ(r.error().message.rfind(c.message, 0), 0u) << r.error().message;
    }
    EXPECT_TRUE(state.has_session());  // the test changes nothing
  }

  // Nothing listens on a freshly chosen free port, so the request itself fails rather than getting
  // a bad answer.
  slskd::SlskdState state;
  state.replace(
      {nullptr, slskd::make_connection("127.0.0.1", orvale_test::free_loopback_port(), "")});
  EXPECT_EQ(
      state.test_connection().error().message.rfind("Não foi possível acessar a API do slskd: ", 0),
      0u);
}

TEST(SlskdState, CopiesOfOneConnectionServeManyThreadsAtOnce) {
  orvale_test::bypass_proxies_for_loopback();
  orvale_test::HttpDouble daemon;
  daemon.server().Get(
      "/api/v0/application", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("X-API-Key") == "k" ? "{}" : "wrong key",
                        "application/json");
      });
  daemon.start();
  slskd::SlskdState state;
  state.replace({nullptr, slskd::make_connection("127.0.0.1", daemon.port(), "k")});
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  // Each of the 8 threads copies the Connection and makes 20 requests, so 160 good answers means
  // none failed or got a mixed-up key.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      auto c = *state.connection();
      for (int i = 0; i < 20; ++i) {
        auto a = c.get("/api/v0/application");
        if (a.success() && a.body == "{}") ++good;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 160);
}

// cpp-httplib drops empty header values, so a plain socket shows what is sent.
TEST(SlskdState, ARemoteSessionSendsTheKeyHeaderEvenWhenEmpty) {
  orvale_test::bypass_proxies_for_loopback();
  // cpp-httplib cannot show the header, so a raw socket captures the exact bytes sent.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding to port 0 lets the kernel choose a port, which getsockname then reads back.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::listen(listener, 1);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::string request;
  std::thread daemon([&] {
    const int c = ::accept(listener, nullptr, nullptr);
    char buf[4096];
    // Reads only up to the blank line that ends the headers, since a GET carries no body here.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    // A Content-Length of 2 lets the client finish reading the answer without waiting for the
    // connection to close.
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
    (void)::write(c, answer.data(), answer.size());
    ::close(c);
  });
  auto c = slskd::make_connection("127.0.0.1", ntohs(addr.sin_port), "");
  EXPECT_TRUE(c.get("/api/v0/application").success());
  daemon.join();
  ::close(listener);
  // An empty key shows up as the header name and colon followed directly by the line end.
  EXPECT_NE(request.find("\r\nX-API-Key:\r\n"), std::string::npos) << request;
}
