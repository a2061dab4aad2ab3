/*
 * Guards the single stored daemon session with a mutex, so storing, checking and stopping it are
 * serialized.
 */
#include "download/slskd_state.h"

namespace orvale_app_lib::download {

void SlskdState::stop() {
  std::lock_guard lock(session_mu_);
  if (!session_) return;
  // Moving the session out and resetting the optional leaves the state empty even if kill or wait
  // then fails.
  SlskdSession session = std::move(*session_);
  session_.reset();
  if (session.child) {
    (void)session.child->kill();
    (void)session.child->wait();
  }
}

void SlskdState::store(SlskdSession session) {
  std::lock_guard lock(session_mu_);
  session_ = std::move(session);
}

bool SlskdState::has_session() const {
  std::lock_guard lock(session_mu_);
  return session_.has_value();
}

}  // namespace orvale_app_lib::download
