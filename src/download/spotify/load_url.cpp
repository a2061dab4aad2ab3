#include "download/spotify/load_url.h"

#include <exception>

#include "download/spotify/spotify_wire.h"
#include "http/decoding_failure.h"
#include "http/http_client.h"
#include "http/reason_phrase.h"
#include "http/service_call.h"

namespace orvale_app_lib::download::spotify {

namespace {

constexpr const char* kNoAnswer = "Falha ao consultar o Spotify: {}";
constexpr const char* kUnexpected = "Resposta inesperada do servidor: {}";
constexpr const char* kRefused = "O servidor recusou a consulta ao Spotify ({}).";

Result<SpotifyLoadResult> read_success(const http::Exchange& answer) {
  if (answer.body_error) {
    return AppError(http::fill(kUnexpected, http::body_failure_text(answer)));
  }
  try {
    return to_load_result(read_api_envelope(answer.body).data);
  } catch (const std::exception& e) {
    return AppError(http::fill(kUnexpected, http::decoding_failure_text(e)));
  }
}

// What a status means for the link, in the user's words, after the
// status's English phrase; nothing where it says nothing more.
std::string cause_of(int status) {
  switch (status) {
    case 401:
      return " O servidor não aceitou a sua sessão; entre na sua conta de novo.";
    case 403:
      return " A playlist é privada ou o Spotify não deixa lê-la: só playlists públicas podem ser "
             "carregadas.";
    case 404:
      return " O link não foi encontrado no Spotify: confira se ele está completo e se a playlist "
             "ainda existe.";
    case 429:
      return " Foram feitas consultas demais em pouco tempo; espere um pouco e tente de novo.";
    default:
      break;
  }
  if (status >= 500 && status <= 599)
    return " O servidor está com problemas no momento; tente de novo mais tarde.";
  return {};
}

// The service's own words when it gave any, else the status with its
// standard reason phrase (never the phrase the server sent) and what it means.
AppError refusal(const http::Exchange& answer) {
  if (!answer.body_error) {
    try {
      auto body = read_api_error_body(answer.body);
      if (body.error && !body.error->empty()) return AppError(std::move(*body.error));
    } catch (const std::exception&) {
      // Not the service's error record: the status speaks for it.
    }
  }
  return AppError(http::fill(kRefused, http::status_text(answer.status)) + cause_of(answer.status));
}

}  // namespace

Result<SpotifyLoadResult> load_url(account::AccountState& account, const std::string& link) {
  ORVALE_ASSIGN(auto token, account.access_token());

  http::Request request;
  request.method = http::Method::get;
  request.path = "/spotify/resolve";
  request.query = {{"url", link}};
  request.bearer = std::move(token);
  request.timeout = account.settings().call_timeout;
  request.body = http::BodyPolicy::always;

  http::Client client(account.service());
  const http::Exchange answer = client.send(request);
  if (answer.no_answer) return AppError(http::fill(kNoAnswer, *answer.no_answer));
  if (answer.success()) return read_success(answer);
  return refusal(answer);
}

}  // namespace orvale_app_lib::download::spotify
