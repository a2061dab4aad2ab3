#include "download/slskd/readiness.h"

#include <thread>

namespace orvale_app_lib::download::slskd {

Result<void> wait_until_ready(const Connection& connection, const ProgressReporter& on_progress,
                              const ReadinessTimings& timings) {
  report(on_progress, ConnectPhase::connecting_to_network);
  const auto deadline = std::chrono::steady_clock::now() + timings.deadline;
  bool reached = false;
  bool network_connected = false;
  for (;;) {
    const auto answer = connection.get("/api/v0/application");
    if (answer.success()) {
      reached = true;
      const auto body = answer.body_error ? JsonBody{} : parse_body(answer.body);
      if (body.parsed) {
        const auto& server = member(body.value, "server");
        if (is_true(member(server, "isLoggedIn"))) return {};
        network_connected = is_true(member(server, "isConnected"));
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(timings.pause);
  }
  if (!reached) {
    return AppError(
        "Não foi possível acessar a API do slskd. Confira o host e a porta em Configurações "
        "avançadas.");
  }
  if (network_connected) {
    return AppError("Credenciais do Soulseek inválidas. Confira o usuário e a senha.");
  }
  return AppError("Falha de conexão com a rede Soulseek. Tente novamente em alguns instantes.");
}

}  // namespace orvale_app_lib::download::slskd
