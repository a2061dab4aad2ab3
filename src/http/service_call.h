#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "error/result.h"
#include "http/decoding_failure.h"
#include "http/http_client.h"

namespace orvale_app_lib::http {

enum class FailureKind { no_answer, refused, unexpected_answer };

struct CallFailure {
  FailureKind kind;
  // The client's description; for a refusal, the status with its reason phrase.
  std::string detail;
};

// The three messages of one operation; "{}" takes the failure's detail.
struct CallMessages {
  std::string_view no_answer;
  std::string_view refused;
  std::string_view unexpected_answer;
};

// Why an answer's body could not be read: its size limit as it is, else the
// client's description after "error reading response body: ".
std::string body_failure_text(const Exchange& exchange);

// Replaces the first "{}" of the template.
std::string fill(std::string_view message, std::string_view value);
AppError to_error(const CallFailure& failure, const CallMessages& messages);

template <typename T>
class CallResult {
 public:
  CallResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  CallResult(CallFailure failure) : v_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return v_.index() == 0; }
  T& value() { return std::get<0>(v_); }
  const CallFailure& failure() const { return std::get<1>(v_); }

  Result<T> or_message(const CallMessages& messages) && {
    if (ok()) return std::move(std::get<0>(v_));
    return to_error(failure(), messages);
  }

 private:
  std::variant<T, CallFailure> v_;
};

struct NoPayload {};

// A call whose answer is judged by its status alone; the body is never read.
CallResult<NoPayload> call_without_payload(Client& client, Request request);

// A call whose successful answer's body is decoded; `decode` throws on a body
// of the wrong shape.
template <typename T>
CallResult<T> call_with_payload(Client& client, Request request,
                                const std::function<T(const std::string&)>& decode);

// Shared part of the payload call: the body of a successful answer, or the failure.
CallResult<std::string> call_for_body(Client& client, Request request);

template <typename T>
CallResult<T> call_with_payload(Client& client, Request request,
                                const std::function<T(const std::string&)>& decode) {
  auto body = call_for_body(client, std::move(request));
  if (!body.ok()) return body.failure();
  try {
    return decode(body.value());
  } catch (const std::exception& e) {
    return CallFailure{FailureKind::unexpected_answer, decoding_failure_text(e)};
  }
}

}  // namespace orvale_app_lib::http
