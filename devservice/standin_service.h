#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devservice/scenario.h"

namespace orvale_standin {

// What the stand-in was sent, for tests to read back.
struct Received {
  std::vector<std::string> sign_in_exchanges;   // raw bodies of the code exchange
  std::vector<nlohmann::json> library_uploads;  // bodies of PUT /library/tracks
  std::vector<nlohmann::json> profile_updates;  // bodies of PATCH /users/me
  std::vector<std::string> bootstrap_queries;   // raw query strings
  std::vector<bool> bootstrap_authorised;       // whether each carried a valid token
  std::vector<std::string> resolve_queries;     // raw query strings of /spotify/resolve
  int refreshes = 0;
  int logouts = 0;
  bool terms_accepted = false;
};

// A local stand-in for the product's web service: the same endpoints, the
// same wire formats, state in memory, plain HTTP on 127.0.0.1.
class StandinService {
 public:
  explicit StandinService(Scenario scenario = {});
  ~StandinService();
  StandinService(const StandinService&) = delete;
  StandinService& operator=(const StandinService&) = delete;

  // Listens in a thread of its own; port 0 takes any free port.
  bool start(std::uint16_t port = 0);
  void stop();

  std::uint16_t port() const;
  std::string base_url() const;  // http://127.0.0.1:<port>/api

  Received received() const;
  // Refresh tokens the service currently accepts.
  std::vector<std::string> live_refresh_tokens() const;
  // A session as a finished sign-in would give it: its refresh token.
  std::string issue_session();

  // Test knobs: a path ("/api/auth/refresh") answered with `status` and an
  // error body until cleared with 0; hooks run before a path is handled and
  // after it was handled but before its answer goes out.
  void refuse(const std::string& path, int status);
  // Answers a path with exactly this status and body, whatever was asked,
  // until cleared with 0; for answers the real service would never give.
  void reply(const std::string& path, int status, std::string body,
             std::string content_type = "application/json");
  void before(const std::string& path, std::function<void()> hook);
  void after(const std::string& path, std::function<void()> hook);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvale_standin
