/*
 * Runs the HTTP client against a local double whose routes answer, refuse, break, stall, redirect
 * or echo, and checks which FailureKind and detail each outcome gets. SetUp registers every route
 * before starting the double, then points service_ at its origin with the built-in CA bundle. Each
 * helper builds a fresh Client from service_, so a test may change service_ first. Two routes
 * block on gate_, and TearDown opens it before stopping the double so that no handler thread is
 * left waiting.
 */
#include "http/service_call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

#include "http/reason_phrase.h"
#include "support/http_double.h"
#include "support/loopback.h"

namespace orvale_app_lib::http {
namespace {

using orvale_test::Gate;
using orvale_test::HttpDouble;

class ServiceCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvale_test::bypass_proxies_for_loopback();
    auto& s = double_.server();
    s.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"data":1})", "application/json");
    });
    // The status comes from the path, so one route serves every code. The body is text the client
    // must not copy into a refusal's detail.
    s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("the service's own refusal text", "text/plain");
    });
    s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      // Declares 100 bytes but sends only 8 before stopping, so the body ends early.
      res.set_content_provider(100, "application/json",
                               [](size_t, size_t, httplib::DataSink& sink) {
                                 sink.write("{\"data\":", 8);
                                 return false;  // the connection breaks mid-body
                               });
    });
    s.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      // Chunked with no end: each call writes another 4096 spaces, so only the client's body limit
      // stops it.
      res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
        static const std::string piece(4096, ' ');
        return sink.write(piece.data(), piece.size());
      });
    });
    s.Get("/stall-body", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100, "application/json",
                               [this](size_t, size_t, httplib::DataSink& sink) {
                                 // The status and one byte go out, then the handler blocks until
                                 // the gate opens, so the client is left waiting on the body.
                                 sink.write("{", 1);
                                 gate_.wait();
                                 return false;
                               });
    });
    s.Get("/stall-status", [this](const httplib::Request&, httplib::Response& res) {
      // Blocks before any status is sent, so the client's limit runs out with no answer at all.
      gate_.wait();
      res.set_content("{}", "application/json");
    });
    s.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // Each hop sets a cookie and redirects to one less, and the route answers at zero, so
      // /redirect/N takes N redirects.
      const int left = std::stoi(req.matches[1]);
      if (left == 0) return res.set_content(R"({"data":"arrived"})", "application/json");
      res.set_header("Set-Cookie", "session=abc; Path=/");
      res.set_redirect("/redirect/" + std::to_string(left - 1));
    });
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      nlohmann::json headers = nlohmann::json::object();
      // Names are lowercased so the checks need not match case. The address and port entries
      // httplib adds for the connection are dropped, so only what the client sent is left.
      for (const auto& [name, value] : req.headers) {
        std::string lower = name;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != "remote_addr" && lower != "remote_port" && lower != "local_addr" &&
            lower != "local_port") {
          headers[lower] = value;
        }
      }
      nlohmann::json data = {
          {"method", req.method}, {"target", req.target}, {"headers", headers}, {"body", req.body}};
      res.set_content(nlohmann::json{{"data", data}}.dump(), "application/json");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Put("/echo", echo);
    s.Patch("/echo", echo);
    s.Get(R"(/redirect-echo/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const int left = std::stoi(req.matches[1]);
      res.set_header("Set-Cookie", "session=abc; Path=/");
      // Every chain ends at /echo, so the last request's headers, including any cookie, can be
      // seen.
      res.set_redirect(left == 0 ? "/echo" : "/redirect-echo/" + std::to_string(left - 1));
    });
    double_.start();
    service_ = {double_.origin(), built_in_ca_bundle()};
  }
  void TearDown() override {
    gate_.open();
    double_.stop();
  }

  // A limit that only a hang reaches: the double answers at once.
  Request get(const std::string& path) {
    Request r;
    r.path = path;
    r.timeout = std::chrono::seconds(60);
    return r;
  }

  // Reads the whole body as text; a failure comes back inside the CallResult.
  CallResult<std::string> payload(Request r) {
    Client client(service_);
    return call_for_body(client, std::move(r));
  }

  nlohmann::json echoed(Request r) {
    Client client(service_);
    auto body = call_for_body(client, std::move(r));
    EXPECT_TRUE(body.ok()) << (body.ok() ? "" : body.failure().detail);
    // Returns the echo's data object, or null after a recorded failure, so the caller's checks
    // fail without a parse.
    return body.ok() ? nlohmann::json::parse(body.value())["data"] : nlohmann::json();
  }

  HttpDouble double_;
  Gate gate_;
  ServiceConfig service_;
};

TEST_F(ServiceCallTest, FailureKindsAndDetails) {
  // The stalls never end, so their limits run out whatever the machine's
  // pace; a stalled body needs one long enough for the status to come first.
  struct Case {
    std::string path;
    std::optional<std::chrono::milliseconds> limit;  // none: the guard of get()
    bool ok;
    FailureKind kind;
    std::string detail_prefix;
  };
  // /redirect/10 passes, while /redirect/11 fails with the last 302 as a refusal, so the client
  // follows at most 10 redirects. A 304 and an unknown 599 are refusals too.
  const Case cases[] = {
      {"/ok", {}, true, {}, ""},
      {"/status/503", {}, false, FailureKind::refused, "503 Service Unavailable"},
      {"/status/401", {}, false, FailureKind::refused, "401 Unauthorized"},
      {"/status/404", {}, false, FailureKind::refused, "404 Not Found"},
      {"/status/599", {}, false, FailureKind::refused, "599 <unknown status code>"},
      {"/status/304", {}, false, FailureKind::refused, "304 Not Modified"},
      {"/cut", {}, false, FailureKind::unexpected_answer, "error reading response body: "},
      {"/stall-body", std::chrono::seconds(3), false, FailureKind::unexpected_answer,
       "error reading response body: "},
      {"/stall-status", std::chrono::milliseconds(300), false, FailureKind::no_answer, ""},
      {"/redirect/10", {}, true, {}, ""},
      {"/redirect/11", {}, false, FailureKind::refused, "302 Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Request r = get(c.path);
    // Only the stalls replace the 60-second guard.
    if (c.limit) r.timeout = *c.limit;
    auto result = payload(r);
    ASSERT_EQ(result.ok(), c.ok) << (result.ok() ? "" : result.failure().detail);
    if (c.ok) continue;
    EXPECT_EQ(result.failure().kind, c.kind);
    if (c.kind == FailureKind::refused) {
      EXPECT_EQ(result.failure().detail, c.detail_prefix);  // nothing the service sent
    } else {
      // rfind at position 0 is a starts-with test; the rest of the detail is the transport's own
      // text.
      EXPECT_EQ(result.failure().detail.rfind(c.detail_prefix, 0), 0u) << result.failure().detail;
      EXPECT_FALSE(result.failure().detail.empty());
    }
  }
}

TEST_F(ServiceCallTest, ABodyPastItsLimitIsCutOffAndSaysSo) {
  struct Case {
    const char* path;
    std::size_t limit;
    bool read;
  } cases[] = {
      {"/ok", 10, true},  // {"data":1} is exactly 10 bytes
      {"/ok", 9, false},
      {"/status/500", 4, false},  // a refusal's body counts when it is read
      {"/endless", std::size_t{1} << 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Request r = get(c.path);
    // BodyPolicy::always makes send read the body whatever the status.
    r.body = BodyPolicy::always;
    r.max_body_bytes = c.limit;
    Client client(service_);
    // send returns the raw Exchange, so a cut-off shows as body_too_large with body_error set, not
    // as a failure kind.
    const Exchange answer = client.send(r);
    EXPECT_FALSE(answer.no_answer);
    EXPECT_EQ(answer.body_too_large, !c.read);
    EXPECT_EQ(answer.body_error.has_value(), !c.read);
    if (!c.read) {
      // The error is exactly too_large_text of the limit.
      EXPECT_EQ(*answer.body_error, too_large_text(c.limit));
    }
  }
  // A payload call names the limit alone.
  Request endless = get("/endless");
  // 64 shifted left by 10 is 65536 bytes, which the message calls 64 KiB.
  endless.max_body_bytes = std::size_t{64} << 10;
  // The endless stream stops at 65536 bytes instead of running on to the 60-second guard.
  const auto body = payload(endless);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.failure().kind, FailureKind::unexpected_answer);
  EXPECT_EQ(body.failure().detail, "a resposta passou do limite de 64 KiB");
}

TEST_F(ServiceCallTest, NoServiceListeningIsNoAnswer) {
  // With nothing listening on this port the connection itself fails, and the detail is expected to
  // name the host.
  service_.base_url = "http://127.0.0.1:" + std::to_string(orvale_test::free_loopback_port());
  auto result = payload(get("/ok"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().kind, FailureKind::no_answer);
  EXPECT_NE(result.failure().detail.find("127.0.0.1"), std::string::npos)
      << result.failure().detail;
}

TEST_F(ServiceCallTest, CallWithoutPayloadJudgesTheStatusAlone) {
  // One client serves both calls.
  Client client(service_);
  // Judged at the status: the stalled body is never waited for.
  EXPECT_TRUE(call_without_payload(client, get("/stall-body")).ok());
  // A refusal still fails, and the status text is its whole detail.
  auto refused = call_without_payload(client, get("/status/500"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().detail, "500 Internal Server Error");
}

TEST_F(ServiceCallTest, DecodeFailureIsUnexpectedAnswer) {
  Client client(service_);
  // The decoder throws on the missing key. call_with_payload turns the throw into
  // unexpected_answer, with a detail that starts with the fixed prefix.
  auto decoded = call_with_payload<int>(client, get("/ok"), [](const std::string& body) {
    return nlohmann::json::parse(body).at("missing").get<int>();
  });
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.failure().kind, FailureKind::unexpected_answer);
  EXPECT_EQ(decoded.failure().detail.rfind("Campo inesperado na resposta: ", 0), 0u);
}

TEST_F(ServiceCallTest, SendsOnlyItsOwnHeaders) {
  // A plain GET must carry no encoding, agent, authorization or content type header of its own.
  Request plain = get("/echo");
  auto h = echoed(plain)["headers"];
  EXPECT_FALSE(h.contains("accept-encoding"));
  EXPECT_FALSE(h.contains("user-agent"));
  EXPECT_FALSE(h.contains("authorization"));
  EXPECT_FALSE(h.contains("content-type"));

  Request authorised = get("/echo");
  authorised.method = Method::patch;
  // A bearer token becomes an Authorization header. The JSON body brings its content type but no
  // Expect header.
  authorised.bearer = "tok-123";
  authorised.json_body = R"({"city":""})";
  auto data = echoed(authorised);
  EXPECT_EQ(data["method"], "PATCH");
  EXPECT_EQ(data["body"], R"({"city":""})");
  EXPECT_EQ(data["headers"]["authorization"], "Bearer tok-123");
  EXPECT_EQ(data["headers"]["content-type"], "application/json");
  EXPECT_FALSE(data["headers"].contains("expect"));

  Request empty_post = get("/echo");
  // A POST with no body sends no content type.
  empty_post.method = Method::post;
  auto posted = echoed(empty_post);
  EXPECT_EQ(posted["method"], "POST");
  EXPECT_EQ(posted["body"], "");
  EXPECT_FALSE(posted["headers"].contains("content-type"));
}

TEST_F(ServiceCallTest, QueryIsFormEncodedInOrder) {
  Request r = get("/echo");
  // Pairs keep the order given. Spaces become +, é becomes its two escaped UTF-8 bytes, and *
  // stays as it is.
  r.query = {{"version", "0.1.1"}, {"url", "https://open.spotify.com/x?a=1&b"}, {"q", " é*"}};
  EXPECT_EQ(echoed(r)["target"],
            "/echo?version=0.1.1&url=https%3A%2F%2Fopen.spotify.com%2Fx%3Fa%3D1%26b&q=+%C3%A9*");
}

TEST_F(ServiceCallTest, RedirectsKeepNoCookies) {
  // Each of the three redirects sets a session cookie, and the final echo must show no cookie
  // header at all.
  auto data = echoed(get("/redirect-echo/3"));
  EXPECT_FALSE(data["headers"].contains("cookie"));
}

TEST(ReasonPhrase, StatusTexts) {
  // status_text joins a code with its reason phrase; a code with no known phrase, such as 299,
  // gets <unknown status code>.
  EXPECT_EQ(status_text(200), "200 OK");
  EXPECT_EQ(status_text(500), "500 Internal Server Error");
  EXPECT_EQ(status_text(418), "418 I'm a teapot");
  EXPECT_EQ(status_text(299), "299 <unknown status code>");
}

}  // namespace
}  // namespace orvale_app_lib::http
