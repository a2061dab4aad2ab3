/*
 * Declares the account commands' entry points, which work on the shared AccountState passed by
 * reference, and the lookup of that state from the app.
 */
#pragma once

#include <memory>

#include "account/account_state.h"
#include "account/account_user.h"
#include "account/bootstrap_result.h"
#include "account/login.h"
#include "account/update_profile_request.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::commands {

Result<account::AccountUser> account_login(const shell::AppHandle& app,
                                           account::AccountState& state,
                                           const account::LoginOptions& options = {});
Result<void> account_logout(account::AccountState& state);
Result<account::BootstrapResult> bootstrap_app(const shell::AppHandle& app,
                                               account::AccountState& state);
Result<void> accept_terms(account::AccountState& state);
Result<account::AccountUser> update_profile(account::AccountState& state,
                                            const account::UpdateProfileRequest& request);

// The shared session object registered at start-up.
Result<std::shared_ptr<account::AccountState>> shared_account_state(const shell::AppHandle& app);

}  // namespace orvale_app_lib::commands
