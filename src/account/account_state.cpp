/*
 * Keeps the sign-in session: an access token cached in memory with a local expiry, and the refresh
 * token in the keychain through secrets. access_token serves the cache while it is fresh.
 * Otherwise the first caller publishes a shared future under mu_ and refreshes under session_mu_,
 * while later callers wait on that future. refresh trades the stored refresh token for a new pair,
 * and keep_session stores both. store_session and logout also take session_mu_, so session changes
 * run one at a time and a refresh in flight cannot bring back a session that was signed out.
 */
#include "account/account_state.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "account/api_envelope.h"
#include "http/service_call.h"
#include "secrets/secrets.h"

namespace orvale_app_lib::account {

namespace {

constexpr const char* kNoSession = "Sessão não encontrada. Faça login novamente.";
constexpr const char* kExpired = "Sessão expirada. Faça login novamente.";

// In the refresh call the expired-session text takes the slot that bootstrap's messages fill with
// a server-error text.
constexpr http::CallMessages kRefreshMessages{
    "Falha ao renovar a sessão: {}", kExpired,
    "Resposta inesperada do servidor ao renovar a sessão: {}"};

// Builds a bearer-less POST whose JSON body {"refreshToken": ...} is itself the credential;
// refresh and logout both use it.
http::Request token_request(const char* path, const std::string& refresh_token,
                            std::chrono::milliseconds timeout) {
  http::Request request;
  request.method = http::Method::post;
  request.path = path;
  request.json_body = nlohmann::json{{"refreshToken", refresh_token}}.dump();
  request.timeout = timeout;
  return request;
}

}  // namespace

AccountState::AccountState() : AccountState(AccountSettings{}) {}
AccountState::AccountState(AccountSettings settings) : settings_(std::move(settings)) {}

std::optional<CachedAccessToken> AccountState::cached() const {
  std::lock_guard lock(mu_);
  return token_;
}

std::optional<std::string> AccountState::valid_cached_token() const {
  std::lock_guard lock(mu_);
  if (token_ && std::chrono::steady_clock::now() < token_->expires_at) return token_->token;
  return std::nullopt;
}

Result<std::string> AccountState::access_token() {
  std::promise<Result<std::string>> outcome;
  std::optional<std::shared_future<Result<std::string>>> waiting;
  {
    std::lock_guard lock(mu_);
    if (token_ && std::chrono::steady_clock::now() < token_->expires_at) return token_->token;
    // A refresh is already running, so this caller takes a copy of its future; otherwise this
    // caller becomes the one that refreshes and publishes its promise's future.
    if (refreshing_) {
      waiting = refreshing_;
    } else {
      refreshing_ = outcome.get_future().share();
    }
  }
  if (waiting) {
    if (settings_.on_joined_refresh) settings_.on_joined_refresh();
    return waiting->get();  // the refresh in flight answers for us too
  }

  // Placeholder only; every path below assigns the real result before it is read.
  Result<std::string> result = AppError("");
  try {
    std::lock_guard session(session_mu_);
    // A session stored while this caller waited for the lock serves as it is.
    if (auto token = valid_cached_token()) {
      result = *token;
    } else {
      result = refresh();
    }
  } catch (const std::exception& e) {
    result = AppError(e.what());
  }
  {
    std::lock_guard lock(mu_);
    // Cleared under mu_ before the value is published, so a caller that arrives next starts afresh
    // and finds the token that keep_session cached.
    refreshing_.reset();
  }
  outcome.set_value(result);
  return result;
}

Result<std::string> AccountState::refresh() {
  ORVALE_ASSIGN(auto stored, secrets::load(settings_.refresh_token_key));
  // No stored refresh token means there is no session to renew, so no network call is made.
  if (!stored) return AppError(kNoSession);

  http::Client client(settings_.service);
  auto answer = http::call_with_payload<LoginResultResponse>(
      client, token_request("/auth/refresh", *stored, settings_.call_timeout),
      envelope_of(login_result_from_service));
  if (!answer.ok()) {
    // A refused refresh deletes the stored token, so the next attempt fails at once with the
    // no-session message instead of calling the service again.
    if (answer.failure().kind == http::FailureKind::refused) {
      (void)secrets::delete_(settings_.refresh_token_key);  // best effort
    }
    return http::to_error(answer.failure(), kRefreshMessages);
  }
  ORVALE_TRY(keep_session(answer.value()));
  return std::move(answer.value().access_token);
}

// The refresh token is saved first; if that save fails, no access token is cached. Expiry is
// local: with the default lifetime of 3000 s, a token stored at time t is served until t + 50
// minutes.
Result<void> AccountState::keep_session(const LoginResultResponse& login) {
  ORVALE_TRY(secrets::save(settings_.refresh_token_key, login.refresh_token));
  std::lock_guard lock(mu_);
  token_ = CachedAccessToken{login.access_token,
                             std::chrono::steady_clock::now() + settings_.token_lifetime};
  return {};
}

// The public entry point takes session_mu_ itself; refresh calls keep_session directly because it
// already holds that lock.
Result<void> AccountState::store_session(const LoginResultResponse& login) {
  std::lock_guard session(session_mu_);
  return keep_session(login);
}

Result<void> AccountState::logout() {
  std::lock_guard session(session_mu_);
  ORVALE_ASSIGN(auto stored, secrets::load(settings_.refresh_token_key));
  if (stored) {
    http::Client client(settings_.service);
    // Revocation is best effort: whatever the service answers, the local
    // session goes.
    (void)http::call_without_payload(
        client, token_request("/auth/logout", *stored, settings_.call_timeout));
  }
  {
    // The cache is cleared under mu_ even when revocation failed, before the keychain entry is
    // deleted.
    std::lock_guard lock(mu_);
    token_.reset();
  }
  return secrets::delete_(settings_.refresh_token_key);
}

}  // namespace orvale_app_lib::account
