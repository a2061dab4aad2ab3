/*
 * Guards the process's single daemon session with session_mu_ and lets each lookup notice that a
 * local daemon has ended. Lookups call take_ended_session under the lock and keep its result in a
 * local declared before the lock_guard, so the lock is released before that session and its
 * process handle are destroyed. Ending or replacing a local session sets the connection's retired
 * flag, which copies already handed out can read.
 */
#include "download/slskd/slskd_state.h"

#include <thread>

#include "download/slskd/status_answer.h"

namespace orvale_app_lib::download::slskd {

std::optional<SlskdSession> SlskdState::take_ended_session() const {
  if (!session_ || !session_->child || !session_->child->has_ended()) return std::nullopt;
  // Stays set until replace stores another session, so daemon_stopped keeps answering true after
  // the session is gone.
  daemon_stopped_ = true;
  session_->connection.retired->store(true);
  // Kept so why_stopped can still ask whatever answers at that address.
  ended_connection_ = session_->connection;
  return std::exchange(session_, std::nullopt);
}

bool SlskdState::daemon_stopped() const {
  std::optional<SlskdSession> ended;
  std::lock_guard lock(session_mu_);
  ended = take_ended_session();
  return daemon_stopped_;
}

// Returns true as soon as the connection is retired (its daemon ended or was replaced) and false
// at once when no local daemon is stored; a daemon still running after 20 looks 10 ms apart, about
// 200 ms, counts as not gone.
bool SlskdState::has_gone(const Connection& c) const {
  // A killed daemon closes its port a moment before it can be reaped.
  for (int look = 0; look < 20; ++look) {
    (void)daemon_stopped();
    if (c.retired->load()) return true;
    if (!daemon_pid()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

SearchFailure SlskdState::why_stopped() const {
  std::optional<Connection> ended;
  {
    std::lock_guard lock(session_mu_);
    ended = ended_connection_;
  }
  if (!ended) return SearchFailure::stopped;
  const http::Exchange answer = ended->get("/api/v0/application");
  // A 401 means something answers at the old address but refuses this connection's API key.
  return !answer.no_answer && answer.status == 401 ? SearchFailure::key_refused
                                                   : SearchFailure::stopped;
}

Result<Connection> SlskdState::connection() const {
  std::optional<SlskdSession> ended;
  std::lock_guard lock(session_mu_);
  ended = take_ended_session();
  if (!session_) return AppError("O slskd ainda não foi conectado.");
  return session_->connection;
}

bool SlskdState::session_serves() const {
  auto c = connection();
  if (!c) return false;
  {
    std::lock_guard lock(session_mu_);
    if (!session_ || !session_->child) return true;
  }
  // Any answer at all: a daemon that is not logged in still serves as it is.
  return !c->get("/api/v0/application").no_answer;
}

void SlskdState::stop() {
  std::lock_guard lock(session_mu_);
  if (!session_) return;
  SlskdSession session = std::move(*session_);
  session_.reset();
  // A local daemon takes its transfers with it; a remote one goes on.
  if (session.child) session.connection.retired->store(true);
  if (session.child && session.child->kill()) (void)session.child->wait();
}

Result<void> SlskdState::test_connection() const {
  ORVALE_ASSIGN(auto c, connection());
  const auto status = read_status_answer(c.get("/api/v0/application"));
  if (!status.server) return AppError(status.failure);
  if (!is_true(member(*status.server, "isLoggedIn"))) {
    return AppError("O slskd está rodando, mas não está conectado à rede Soulseek.");
  }
  return {};
}

void SlskdState::replace(SlskdSession session) {
  std::optional<SlskdSession> replaced;
  {
    std::lock_guard lock(session_mu_);
    replaced = std::exchange(session_, std::move(session));
    // Cleared so later failures are not blamed on the previous daemon.
    daemon_stopped_ = false;
    ended_connection_.reset();
  }
  if (replaced && replaced->child) replaced->connection.retired->store(true);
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
