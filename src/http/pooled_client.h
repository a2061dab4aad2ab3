#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_client.h"

namespace orvale_app_lib::http {

struct PooledRequest {
  Method method = Method::get;
  std::string url;  // the whole URL
  // Extra header lines, "Name: value"; "Name;" sends the header with an
  // empty value (libcurl drops "Name:" instead).
  std::vector<std::string> headers;
  std::optional<std::string> json_body;
  // Limit for the whole exchange; zero means none.
  std::chrono::milliseconds timeout{0};
  // Limit on making the connection; zero means libcurl's own (300 s).
  std::chrono::seconds connect_timeout{0};
  // Gives up on an answer that stays below 1 KiB/s for this long; zero means
  // never. For large bodies, where a whole-exchange limit cannot be chosen.
  std::chrono::seconds stall_limit{0};
  // A body that grows past this is cut off and reported as a body error.
  std::size_t max_body_bytes = kMaxAnswerBytes;
  // When set, the body goes here as it arrives instead of into the
  // exchange; false stops the transfer (a body error).
  std::function<bool(std::string_view)> body_sink;
};

// A client that many threads use at once: every exchange runs on a handle of
// its own, and all of them share one connection pool, DNS cache and TLS
// session cache. Redirects are followed, the platform's proxy settings
// apply, every answer's body is read, and HTTPS certificates are checked
// against the given roots only.
class PooledClient {
 public:
  explicit PooledClient(std::string_view ca_pem);
  ~PooledClient();
  PooledClient(const PooledClient&) = delete;
  PooledClient& operator=(const PooledClient&) = delete;

  Exchange send(const PooledRequest& request);

  struct Shared;

 private:
  std::string_view ca_pem_;
  std::unique_ptr<Shared> shared_;
};

}  // namespace orvale_app_lib::http
