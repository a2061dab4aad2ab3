/*
 * Sorts one status answer by the first problem met: no whole answer, a non-success status, or a
 * body that does not parse; otherwise the `server` member is kept.
 */
#include "download/slskd/status_answer.h"

#include "download/slskd/connection.h"
#include "http/reason_phrase.h"

namespace orvale_app_lib::download::slskd {

StatusAnswer read_status_answer(const http::Exchange& answer) {
  StatusAnswer out;
  if (answer.no_answer || answer.body_error) {
    // A body cut off still counts as answered; its text is used only when there is no no_answer
    // text.
    out.unanswered = answer.no_answer.has_value();
    out.failure = "Não foi possível acessar a API do slskd: " +
                  answer.no_answer.value_or(answer.body_error.value_or(""));
    return out;
  }
  if (!answer.success()) {
    out.failure = "A API do slskd respondeu com erro (" + http::status_text(answer.status) + ").";
    return out;
  }
  const auto body = parse_body(answer.body);
  if (!body.parsed) {
    out.failure = "Resposta inesperada do slskd: " + body.error;
    return out;
  }
  out.server = member(body.value, "server");
  return out;
}

}  // namespace orvale_app_lib::download::slskd
