// Soulseek searches through slskd: POST /api/v0/searches, a fixed wait, then
// GET /api/v0/searches/{id}/responses.
#include <thread>

#include "download/slskd/connection.h"
#include "download/slskd/flatten_candidates.h"
#include "download/slskd/slskd_state.h"
#include "http/reason_phrase.h"
#include "http/uuid_v4.h"

namespace orvale_app_lib::download::slskd {

namespace {

// The client's description when no whole answer arrived.
std::optional<std::string> failure_of(const http::Exchange& answer) {
  // The transport failure is named first; nullopt means a whole answer arrived, whatever its
  // status.
  if (answer.no_answer) return answer.no_answer;
  return answer.body_error;
}

}  // namespace

// The id made here goes into the start request and is reused in the responses path, so the start
// answer's body is never read.
Result<std::vector<matching::SearchCandidate>> Connection::search_one(
    const std::string& search_text, const SoulseekTimings& timings) const {
  ORVALE_ASSIGN(const std::string id, http::try_new_uuid_v4());
  // Caps for this one search, sent to slskd along with the text.
  const nlohmann::json request = {
      {"id", id}, {"searchText", search_text}, {"responseLimit", 30}, {"fileLimit", 300}};
  const http::Exchange started = post_search_start(request, timings);
  if (started.no_answer) return AppError("Falha ao pesquisar no Soulseek: " + *started.no_answer);
  if (!started.success()) {
    return AppError("Soulseek recusou a pesquisa '" + search_text + "' (" +
                    http::status_text(started.status) + ").");
  }

  std::this_thread::sleep_for(timings.search_wait);

  const http::Exchange responses = get("/api/v0/searches/" + id + "/responses");
  // Unlike the start request, a body cut off here is a failure too, since this body is what gets
  // parsed.
  if (auto failed = failure_of(responses))
    return AppError("Falha ao obter resultados do Soulseek: " + *failed);
  // slskd answers a search's responses with 200; anything else, whatever its
  // body, is no word on what the network has.
  if (responses.status != 200) {
    return AppError("O slskd não deu os resultados da pesquisa '" + search_text + "' (" +
                    http::status_text(responses.status) + ").");
  }
  const JsonBody body = parse_body(responses.body);
  if (!body.parsed) return AppError("Resposta inesperada do slskd: " + body.error);
  return flatten_candidates(body.value);
}

// The first text whose results are not empty answers, and later texts are skipped; if every text
// finds nothing, or there are no texts, the result is an empty list, not an error.
Result<std::vector<matching::SearchCandidate>> SlskdState::search(
    const std::vector<std::string>& texts, const SoulseekTimings& timings,
    SearchFailure* why) const {
  auto c = connection();
  if (!c) {
    // A missing connection is blamed on the daemon only when its own ending was seen; otherwise,
    // as before any connect, it counts as unanswered.
    if (why) *why = daemon_stopped() ? why_stopped() : SearchFailure::unanswered;
    return std::move(c).error();
  }
  for (const std::string& text : texts) {
    auto candidates = c->search_one(text, timings);
    if (!candidates) {
      // has_gone waits briefly to tell a failure caused by the daemon ending from one the daemon
      // itself gave.
      if (why) *why = has_gone(*c) ? why_stopped() : SearchFailure::unanswered;
      return std::move(candidates).error();
    }
    if (!candidates->empty()) return candidates;
  }
  return std::vector<matching::SearchCandidate>{};
}

}  // namespace orvale_app_lib::download::slskd
