#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "http/answer_limit.h"
#include "http/form_urlencoded.h"
#include "http/service_config.h"

typedef void CURL;

namespace orvale_app_lib::http {

enum class Method { get, post, put, patch };

// Which answers have their body read; an unread body is dropped as soon as
// the status is known.
enum class BodyPolicy { never, on_success, always };

struct Request {
  Method method = Method::get;
  std::string path;  // appended to the base URL as it is
  FormPairs query;
  std::optional<std::string> bearer;
  std::optional<std::string> json_body;
  // One limit for the whole exchange, connection to the last body byte.
  std::chrono::milliseconds timeout{10'000};
  BodyPolicy body = BodyPolicy::on_success;
  // A body that grows past this is cut off and reported as a body error.
  std::size_t max_body_bytes = kMaxAnswerBytes;
};

struct Exchange {
  // The client's description when no status arrived.
  std::optional<std::string> no_answer;
  long status = 0;
  std::string body;
  // The client's description when the body broke off after the status.
  std::optional<std::string> body_error;
  // The body was cut off at its size limit; body_error says so.
  bool body_too_large = false;

  bool success() const { return !no_answer && status >= 200 && status <= 299; }
};

// One client per operation: a fresh connection cache, no cookies, no
// compressed answers asked for, at most 10 redirects, the platform's proxy
// settings, and server certificates checked only against the configured roots.
class Client {
 public:
  explicit Client(ServiceConfig service);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  Exchange send(const Request& request);

 private:
  ServiceConfig service_;
  CURL* curl_;
};

}  // namespace orvale_app_lib::http
