/*
 * Runs the browser sign-in with PKCE. It makes a verifier and its challenge, asks the service for
 * the authorization URL and a state, binds the loopback listener, opens the browser and waits for
 * a redirect that carries a code with that state. It then posts the code, the state and the
 * verifier with the device details, and stores the returned session. Each failing step ends the
 * attempt with an AppError. Service-call failures are turned into text from a set of three
 * messages for each call.
 */
#include "account/login.h"

#include <nlohmann/json.hpp>

#include "account/api_envelope.h"
#include "account/loopback_listener.h"
#include "account/pkce.h"
#include "http/service_call.h"

namespace orvale_app_lib::account {

namespace {

// The two texts with {} take the detail of the failure.
constexpr http::CallMessages kStartMessages{
    "Falha ao iniciar o login: {}", "Não foi possível iniciar o login. Tente novamente.",
    "Resposta inesperada do servidor ao iniciar o login: {}"};

constexpr http::CallMessages kExchangeMessages{
    "Falha ao concluir o login: {}", "O servidor recusou o login. Tente novamente.",
    "Resposta inesperada do servidor ao concluir o login: {}"};

// Members in ascending key order, as the service expects them.
std::string exchange_body(const std::string& code, const std::string& state,
                          const std::string& verifier, const DeviceInfo& device) {
  // nlohmann::json keeps object members sorted by key, so dump() writes them in this order
  // whatever order they are listed in.
  const nlohmann::json body = {{"appVersion", device.app_version},
                               {"arch", device.arch},
                               {"code", code},
                               {"codeVerifier", verifier},
                               {"installationId", device.installation_id},
                               {"platform", device.platform},
                               {"state", state}};
  // The body is sent as already-serialized text.
  return body.dump();
}

}  // namespace

Result<AccountUser> login(const shell::AppHandle& app, AccountState& state,
                          const DeviceInfo& device, const LoginOptions& options) {
  // Only the SHA-256 challenge goes out with the start request; the verifier itself is sent only
  // in the exchange, so the service can check that the same client finishes the sign-in.
  const std::string verifier = generate_code_verifier();
  const std::string challenge = code_challenge(verifier);

  // One client for both calls of this attempt.
  http::Client client(state.service());

  http::Request start;
  start.path = "/auth/spotify/url";
  start.query = {{"codeChallenge", challenge}};
  start.timeout = state.settings().call_timeout;
  ORVALE_ASSIGN(auto auth, http::call_with_payload<SpotifyAuthUrlResponse>(
                               client, start, envelope_of(spotify_auth_url_from_service))
                               .or_message(kStartMessages));

  // The listener is bound after the start call succeeds and before the browser opens, so the
  // redirect cannot reach a port that nobody is listening on.
  auto bound = LoopbackListener::bind(options.port);
  if (!bound) {
    return AppError("Não foi possível abrir a porta local " + std::to_string(options.port) +
                    " para o login: " + bound.error().message);
  }
  LoopbackListener listener = std::move(bound).value();

  // If the browser cannot be opened, the attempt ends here; returning closes the listener, since
  // it is owned locally.
  if (auto opened = app.open_url(auth.url); !opened) {
    return AppError("Não foi possível abrir o navegador para o login: " + opened.error().message);
  }

  // The listener is closed when the wait returns, before the exchange.
  ORVALE_ASSIGN(auto code,
                wait_for_redirect(std::move(listener), auth.state, options.redirect_wait));

  http::Request exchange;
  exchange.method = http::Method::post;
  exchange.path = "/auth/spotify/callback";
  // The state sent back is the one from the start answer, which is also the state
  // wait_for_redirect matched.
  exchange.json_body = exchange_body(code, auth.state, verifier, device);
  exchange.timeout = state.settings().call_timeout;
  ORVALE_ASSIGN(auto session, http::call_with_payload<LoginResultResponse>(
                                  client, exchange, envelope_of(login_result_from_service))
                                  .or_message(kExchangeMessages));

  // The user is returned only after the session is stored; a store failure becomes the result.
  ORVALE_TRY(state.store_session(session));
  return std::move(session.user);
}

}  // namespace orvale_app_lib::account
