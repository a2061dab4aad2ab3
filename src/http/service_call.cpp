/*
 * Turns one Client exchange into a CallResult: judge sorts out missing answers and statuses
 * outside 200 to 299, call_for_body then checks whether a body broke off, and to_error fills the
 * operation's matching message template with the failure's detail.
 */
#include "http/service_call.h"

#include "http/reason_phrase.h"

namespace orvale_app_lib::http {

// Only the first "{}" is replaced, and a template without one comes back unchanged; e.g. "failed:
// {}" with "503 Service Unavailable" gives "failed: 503 Service Unavailable".
std::string fill(std::string_view message, std::string_view value) {
  std::string out(message);
  const auto at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

std::string body_failure_text(const Exchange& exchange) {
  const std::string detail = exchange.body_error.value_or("");
  return exchange.body_too_large ? detail : "error reading response body: " + detail;
}

AppError to_error(const CallFailure& failure, const CallMessages& messages) {
  switch (failure.kind) {
    case FailureKind::no_answer:
      return AppError(fill(messages.no_answer, failure.detail));
    case FailureKind::refused:
      return AppError(fill(messages.refused, failure.detail));
    case FailureKind::unexpected_answer:
      break;
  }
  // unexpected_answer breaks out of the switch to reach this return.
  return AppError(fill(messages.unexpected_answer, failure.detail));
}

namespace {

// The missing answer is tested first, since its status is then 0.
std::optional<CallFailure> judge(const Exchange& exchange) {
  if (exchange.no_answer) return CallFailure{FailureKind::no_answer, *exchange.no_answer};
  if (!exchange.success()) return CallFailure{FailureKind::refused, status_text(exchange.status)};
  return std::nullopt;
}

}  // namespace

CallResult<NoPayload> call_without_payload(Client& client, Request request) {
  // Whatever body policy the caller set is overwritten here.
  request.body = BodyPolicy::never;
  if (auto failure = judge(client.send(request))) return *failure;
  return NoPayload{};
}

CallResult<std::string> call_for_body(Client& client, Request request) {
  request.body = BodyPolicy::on_success;
  Exchange exchange = client.send(request);
  if (auto failure = judge(exchange)) return *failure;
  // Reached only after judge has accepted the status, so a broken body counts as an unexpected
  // answer.
  if (exchange.body_error) {
    return CallFailure{FailureKind::unexpected_answer, body_failure_text(exchange)};
  }
  return std::move(exchange.body);
}

}  // namespace orvale_app_lib::http
