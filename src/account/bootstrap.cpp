/*
 * Asks the service for start-up data, sending the app version with platform, architecture and
 * update channel. The call is signed when a session yields an access token and goes out
 * anonymously otherwise. The answer envelope is decoded into a BootstrapResult, and failures carry
 * kMessages texts.
 */
#include "account/bootstrap.h"

#include "account/api_envelope.h"
#include "account/device_info.h"
#include "http/service_call.h"

namespace orvale_app_lib::account {

namespace {

constexpr http::CallMessages kMessages{"Falha ao consultar o servidor: {}",
                                       "O servidor respondeu com erro ({}).",
                                       "Resposta inesperada do servidor: {}"};

}  // namespace

Result<BootstrapResult> bootstrap(AccountState& state, const std::string& app_version) {
  http::Request request;
  request.path = "/app-config/bootstrap";
  // Only version comes from the caller; the other three values are fixed constants from
  // device_info.
  request.query = {{"version", app_version},
                   {"platform", kPlatform},
                   {"arch", kArch},
                   {"channel", kUpdateChannel}};
  request.timeout = state.settings().call_timeout;
  // Without a session the call goes out anonymously; why there is none is
  // not this call's concern.
  if (auto token = state.access_token()) request.bearer = std::move(token).value();

  http::Client client(state.service());
  // or_message turns a transport, status or decoding failure into an error built from kMessages.
  return http::call_with_payload<BootstrapResult>(client, request,
                                                  envelope_of(bootstrap_result_from_service))
      .or_message(kMessages);
}

}  // namespace orvale_app_lib::account
