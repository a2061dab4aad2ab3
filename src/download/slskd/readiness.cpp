/*
 * Polls the daemon's status endpoint until it reports a Soulseek login or the deadline passes,
 * then turns what the attempts saw into one failure text. Each attempt replaces `last`, while
 * `reached` and `network_connected` keep what the answers that held a server state showed.
 */
#include "download/slskd/readiness.h"

#include <thread>

#include "download/slskd/status_answer.h"

namespace orvale_app_lib::download::slskd {

Result<void> wait_until_ready(const Connection& connection, const ProgressReporter& on_progress,
                              const ReadinessTimings& timings) {
  report(on_progress, ConnectPhase::connecting_to_network);
  // Fixed once before the first request and tested only after each request, so a zero deadline
  // still makes exactly one attempt.
  const auto deadline = std::chrono::steady_clock::now() + timings.deadline;
  // Reached once an answer gave the daemon's state; until then the last
  // attempt's cause is the one to name.
  bool reached = false;
  bool network_connected = false;
  StatusAnswer last;
  for (;;) {
    last = read_status_answer(connection.get("/api/v0/application"));
    if (last.server) {
      reached = true;
      if (is_true(member(*last.server, "isLoggedIn"))) return {};
      network_connected = is_true(member(*last.server, "isConnected"));
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(timings.pause);
  }
  if (!reached && last.unanswered) {
    return AppError(
        "Não foi possível acessar a API do slskd. Confira o host e a porta em Configurações "
        "avançadas.");
  }
  if (!reached) return AppError(last.failure);
  // The network reached without a login is read as the credentials being refused.
  if (network_connected) {
    return AppError("Credenciais do Soulseek inválidas. Confira o usuário e a senha.");
  }
  return AppError("Falha de conexão com a rede Soulseek. Tente novamente em alguns instantes.");
}

}  // namespace orvale_app_lib::download::slskd
