#pragma once

#include "account/account_state.h"
#include "error/result.h"

namespace orvale_app_lib::account {

// Records at the service that the signed-in user accepted the current terms.
Result<void> accept_terms(AccountState& state);

}  // namespace orvale_app_lib::account
