/*
 * Tests the loopback login redirect: parse_redirect_request pulls code, state and error from a raw
 * HTTP request, and wait_for_redirect serves connections on a LoopbackListener until a redirect
 * with the expected state, an error, or the deadline. The helpers play the browser with raw POSIX
 * sockets: start_wait binds port 0, records the chosen port and moves the listener into an async
 * task; request connects, sends and reads until the listener closes; finish collects the outcome
 * with a guard against a hang.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "account/redirect_request.h"
#include "account/redirect_wait.h"

namespace orvale_app_lib::account {
namespace {

using namespace std::chrono_literals;

// A failed connect is recorded as a test failure but the descriptor is still returned.
int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return fd;
}

// Plays one browser request and answers everything the listener wrote back.
std::string request(std::uint16_t port, const std::string& bytes) {
  // MSG_NOSIGNAL on the send keeps a write to an already closed peer from raising SIGPIPE.
  const int fd = connect_to(port);
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  ssize_t n;
  // The loop ends when recv returns 0 or -1, so the answer is complete only because the listener
  // closes each connection after replying.
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
    answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

std::string get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

struct Waiting {
  std::uint16_t port;
  std::future<Result<std::string>> outcome;
};

// Port 0 lets the system choose a free port, read before the listener is moved into the task; the
// lambda is mutable so l can be moved on to wait_for_redirect.
Waiting start_wait(const std::string& state, std::chrono::milliseconds wait = 60s) {
  auto listener = LoopbackListener::bind(0);
  EXPECT_TRUE(listener.ok());
  const auto port = listener->port();
  return {port,
          std::async(std::launch::async, [l = std::move(listener).value(), state, wait]() mutable {
            return wait_for_redirect(std::move(l), state, wait);
          })};
}

Result<std::string> finish(Waiting& w) {
  // A guard against a hang, not a measurement.
  if (w.outcome.wait_for(120s) != std::future_status::ready) {
    ADD_FAILURE() << "the redirect wait did not end";
    // Aborting rather than returning matters because the destructor of a future from std::async
    // blocks until the task ends, which would hang just the same.
    std::abort();
  }
  return w.outcome.get();
}

TEST(RedirectRequest, TakesTheQueryOfTheRequestTarget) {
  struct Case {
    std::string text;
    bool has_query;
    std::optional<std::string> code, state, error;
  };
  // A repeated code keeps the last value; %2B decodes to '+' and '+' to a space; the target ends
  // at any whitespace including tab and the two-byte non-breaking space; text from a second '?' on
  // is dropped; any method and HTTP/1.0 are accepted; an empty code is an empty string; no query,
  // a target on another line, or empty text gives no query at all.
  const Case cases[] = {
      {get("/callback?code=abc&state=s1"), true, "abc", "s1", std::nullopt},
      {"GET /?code=a%2Bb+c&code=second&state=x HTTP/1.1\n", true, "second", "x", std::nullopt},
      {"GET /cb?state=s?code=ignored HTTP/1.1\r\n", true, std::nullopt, "s", std::nullopt},
      {"GET\t/cb?error=access%20denied HTTP/1.1", true, std::nullopt, std::nullopt,
       "access denied"},
      {"GET\xC2\xA0/cb?code=nbsp\xC2\xA0HTTP/1.1\r\n", true, "nbsp", std::nullopt, std::nullopt},
      {"POST /any/path?code= HTTP/1.0\r\n", true, "", std::nullopt, std::nullopt},
      {get("/favicon.ico"), false, {}, {}, {}},
      {"GET\r\n/?code=1", false, {}, {}, {}},
      {"", false, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto q = parse_redirect_request(c.text);
    ASSERT_EQ(q.has_value(), c.has_query);
    if (!q) continue;
    EXPECT_EQ(q->code, c.code);
    EXPECT_EQ(q->state, c.state);
    EXPECT_EQ(q->error, c.error);
  }
}

TEST(RedirectWait, AnswersEveryConnectionAndWaitsForTheRightState) {
  const std::string body =
      "<html><body onload=\"window.close()\">Login concluído — pode fechar esta aba e voltar ao "
      "Orvale.</body></html>";
  // Content-Length is body.size() in bytes, so the multi-byte UTF-8 characters in the body count
  // by their bytes, not as single characters.
  const std::string expected_answer =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;

  auto w = start_wait("expected-state");
  EXPECT_EQ(request(w.port, get("/favicon.ico")), expected_answer);
  EXPECT_EQ(request(w.port, get("/callback?code=c1&state=other")), expected_answer);
  EXPECT_EQ(request(w.port, get("/callback?state=expected-state")), expected_answer);
  // A favicon request, a wrong state, a missing code and bytes that are not HTTP all get the same
  // page, and the wait goes on.
  EXPECT_EQ(request(w.port, "\xFF\xFE garbage"), expected_answer);
  // wait_for(0s) returning timeout proves the task is still waiting after those four connections.
  EXPECT_EQ(w.outcome.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(request(w.port, get("/callback?code=a%2Bb+c&state=expected-state")), expected_answer);
  auto code = finish(w);
  ASSERT_TRUE(code.ok()) << code.error().message;
  // Decoding turns a%2Bb+c into "a+b c": %2B becomes '+' and '+' becomes a space.
  EXPECT_EQ(*code, "a+b c");
}

TEST(RedirectWait, ErrorEndsTheWaitWhateverTheState) {
  auto w = start_wait("s");
  // An error ends the wait even though its state does not match, and its decoded text,
  // access_denied!, appears in the message.
  request(w.port, get("/callback?error=access_denied%21&state=wrong"));
  auto outcome = finish(w);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message, "Login cancelado ou recusado (access_denied!).");
}

TEST(RedirectWait, SilentPeerDoesNotOutlastTheDeadline) {
  auto w = start_wait("s", 300ms);
  // The connection stays open and silent until after the outcome, so the 300 ms deadline must end
  // the wait on its own.
  const int silent = connect_to(w.port);  // connects, sends nothing, never closes
  auto outcome = finish(w);
  ::close(silent);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message, "Tempo esgotado esperando o login no navegador.");
}

TEST(RedirectWait, SilentConnectionsDoNotHoldBackTheRedirect) {
  // Browsers open spare connections that may never carry a request.
  auto w = start_wait("s");
  const int first = connect_to(w.port);
  const int second = connect_to(w.port);
  // The two idle connections were opened first, yet the real request still ends the wait, so idle
  // connections do not block it.
  request(w.port, get("/callback?code=c&state=s"));
  auto code = finish(w);
  ::close(first);
  ::close(second);
  ASSERT_TRUE(code.ok()) << code.error().message;
  EXPECT_EQ(*code, "c");
}

TEST(RedirectWait, NoConnectionAtAllTimesOut) {
  auto w = start_wait("s", 50ms);
  auto outcome = finish(w);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message, "Tempo esgotado esperando o login no navegador.");
}

TEST(LoopbackListener, PortHeldByAnotherListenerCannotBeBound) {
  auto first = LoopbackListener::bind(0);
  ASSERT_TRUE(first.ok());
  auto second = LoopbackListener::bind(first->port());
  ASSERT_FALSE(second.ok());
  // The message is the system's text for the failed bind.
  EXPECT_EQ(second.error().message, "Address already in use");
}

}  // namespace
}  // namespace orvale_app_lib::account
