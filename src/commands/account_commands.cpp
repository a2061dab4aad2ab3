/*
 * Exposes the account operations as page commands. Each free function passes the shared
 * AccountState on to the account module. add_account_commands registers five commands, all run as
 * tasks. Each is wrapped in with_account, which fetches the shared state from the app's registry
 * on every call before the body runs. Results become JSON through answer, or through answer_null
 * for those with no value.
 */
#include "commands/account_commands.h"

#include "account/accept_terms.h"
#include "account/bootstrap.h"
#include "account/update_profile.h"
#include "commands/command.h"
#include "commands/current_device_info.h"

namespace orvale_app_lib::commands {

Result<account::AccountUser> account_login(const shell::AppHandle& app,
                                           account::AccountState& state,
                                           const account::LoginOptions& options) {
  // The device description is built first. If the config cannot be read, or a new installation id
  // cannot be saved, that error returns and no login is tried.
  ORVALE_ASSIGN(auto device, current_device_info(app));
  return account::login(app, state, device, options);
}

Result<void> account_logout(account::AccountState& state) { return state.logout(); }

Result<account::BootstrapResult> bootstrap_app(const shell::AppHandle& app,
                                               account::AccountState& state) {
  // Bootstrap needs only the package version, not the full device description.
  return account::bootstrap(state, app.package_version());
}

Result<void> accept_terms(account::AccountState& state) { return account::accept_terms(state); }

Result<account::AccountUser> update_profile(account::AccountState& state,
                                            const account::UpdateProfileRequest& request) {
  return account::update_profile(state, request);
}

Result<std::shared_ptr<account::AccountState>> shared_account_state(const shell::AppHandle& app) {
  auto state = app.states().get<account::AccountState>();
  // A null from the registry means no AccountState was registered; that becomes an error for the
  // caller.
  if (!state) return AppError("AccountState is not registered");
  return state;
}

namespace {

// A command body that needs the shared session object.
template <typename Body>
Handler with_account(Body body) {
  // `body` is captured by value, so the returned handler stays valid after with_account returns.
  return [body](const Json& args, const shell::AppHandle& app) -> Result<Json> {
    ORVALE_ASSIGN(auto state, shared_account_state(app));
    // The local shared_ptr keeps the state alive for the whole body call.
    return body(args, app, *state);
  };
}

}  // namespace

void add_account_commands(std::vector<Command>& t) {
  t.push_back({"bootstrap_app", Runs::task,
               with_account([](const Json&, const shell::AppHandle& app, account::AccountState& s) {
                 return answer(commands::bootstrap_app(app, s), account::bootstrap_result_to_page);
               })});
  t.push_back({"account_login", Runs::task,
               with_account([](const Json&, const shell::AppHandle& app, account::AccountState& s) {
                 // Login is called with default options; the command's arguments are not read.
                 return answer(commands::account_login(app, s), account::account_user_to_page);
               })});
  t.push_back({"account_logout", Runs::task,
               with_account([](const Json&, const shell::AppHandle&, account::AccountState& s) {
                 return answer_null(commands::account_logout(s));
               })});
  t.push_back({"accept_terms", Runs::task,
               with_account([](const Json&, const shell::AppHandle&, account::AccountState& s) {
                 return answer_null(commands::accept_terms(s));
               })});
  t.push_back({"update_profile", Runs::task,
               with_account([](const Json& args, const shell::AppHandle&,
                               account::AccountState& s) -> Result<Json> {
                 // A missing or rejected "request" argument returns the invalid-args error, and no
                 // update is attempted.
                 ORVALE_ASSIGN(auto request, read_arg(args, "request", "update_profile",
                                                      account::update_profile_request_from_page));
                 return answer(commands::update_profile(s, request), account::account_user_to_page);
               })});
}

}  // namespace orvale_app_lib::commands
