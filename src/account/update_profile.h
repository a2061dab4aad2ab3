#pragma once

#include "account/account_state.h"
#include "account/account_user.h"
#include "account/update_profile_request.h"
#include "error/result.h"

namespace orvale_app_lib::account {

// Saves the profile change and answers the updated user.
Result<AccountUser> update_profile(AccountState& state, const UpdateProfileRequest& request);

}  // namespace orvale_app_lib::account
