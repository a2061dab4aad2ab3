#include "download/slskd/slskd_state.h"

#include "http/reason_phrase.h"

namespace orvale_app_lib::download::slskd {

Result<Connection> SlskdState::connection() const {
  std::lock_guard lock(session_mu_);
  if (!session_) return AppError("O slskd ainda não foi conectado.");
  return session_->connection;
}

void SlskdState::stop() {
  std::lock_guard lock(session_mu_);
  if (!session_) return;
  SlskdSession session = std::move(*session_);
  session_.reset();
  if (session.child && session.child->kill()) (void)session.child->wait();
}

Result<void> SlskdState::test_connection() const {
  ORVALE_ASSIGN(auto c, connection());
  const auto answer = c.get("/api/v0/application");
  if (answer.no_answer || answer.body_error) {
    return AppError("Não foi possível acessar a API do slskd: " +
                    answer.no_answer.value_or(answer.body_error.value_or("")));
  }
  if (!answer.success()) {
    return AppError("A API do slskd respondeu com erro (" + http::status_text(answer.status) +
                    ").");
  }
  const auto body = parse_body(answer.body);
  if (!body.parsed) return AppError("Resposta inesperada do slskd: " + body.error);
  if (!is_true(member(member(body.value, "server"), "isLoggedIn"))) {
    return AppError("O slskd está rodando, mas não está conectado à rede Soulseek.");
  }
  return {};
}

void SlskdState::replace(SlskdSession session) {
  std::optional<SlskdSession> replaced;
  {
    std::lock_guard lock(session_mu_);
    replaced = std::exchange(session_, std::move(session));
  }
  // The replaced daemon's handle goes here, outside the lock.
}

std::optional<int> SlskdState::daemon_pid() const {
  std::lock_guard lock(session_mu_);
  if (!session_ || !session_->child) return std::nullopt;
  return session_->child->pid();
}

bool SlskdState::has_session() const {
  std::lock_guard lock(session_mu_);
  return session_.has_value();
}

}  // namespace orvale_app_lib::download::slskd
