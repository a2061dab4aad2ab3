/*
 * Sends a profile change as an authorized PATCH to /users/me and reads the updated user from the
 * answer's envelope. The access token is fetched first, so a missing session fails before any
 * request is built. A call failure becomes one of the three texts in kMessages.
 */
#include "account/update_profile.h"

#include "account/api_envelope.h"
#include "http/service_call.h"

namespace orvale_app_lib::account {

namespace {

constexpr http::CallMessages kMessages{"Falha ao salvar o perfil: {}",
                                       "Não foi possível salvar o perfil.",
                                       "Resposta inesperada do servidor ao salvar o perfil: {}"};

}  // namespace

Result<AccountUser> update_profile(AccountState& state, const UpdateProfileRequest& change) {
  ORVALE_ASSIGN(auto token, state.access_token());
  http::Request request;
  request.method = http::Method::patch;
  request.path = "/users/me";
  request.bearer = std::move(token);
  request.json_body = update_profile_request_to_service(change).dump();
  request.timeout = state.settings().call_timeout;

  http::Client client(state.service());
  return http::call_with_payload<AccountUser>(client, request,
                                              envelope_of(account_user_from_service))
      .or_message(kMessages);
}

}  // namespace orvale_app_lib::account
