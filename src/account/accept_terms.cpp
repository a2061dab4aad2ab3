/*
 * Posts the signed-in user's acceptance of the terms to the service, signed with the session's
 * access token; no answer body is read.
 */
#include "account/accept_terms.h"

#include "http/service_call.h"

namespace orvale_app_lib::account {

Result<void> accept_terms(AccountState& state) {
  // When no access token can be had, this returns that error and no request goes out.
  ORVALE_ASSIGN(auto token, state.access_token());
  http::Request request;
  request.method = http::Method::post;
  request.path = "/app-config/accept-terms";
  request.bearer = std::move(token);
  request.timeout = state.settings().call_timeout;

  http::Client client(state.service());
  auto sent = http::call_without_payload(client, request);
  if (!sent.ok()) {
    return http::to_error(sent.failure(), {"Falha ao registrar o aceite dos termos: {}",
                                           "Não foi possível registrar o aceite dos termos.", ""});
  }
  return {};
}

}  // namespace orvale_app_lib::account
