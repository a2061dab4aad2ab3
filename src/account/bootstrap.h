#pragma once

#include <string>

#include "account/account_state.h"
#include "account/bootstrap_result.h"
#include "error/result.h"

namespace orvale_app_lib::account {

// The start-up data, with the user's token when one can be had and
// anonymously otherwise.
Result<BootstrapResult> bootstrap(AccountState& state, const std::string& app_version);

}  // namespace orvale_app_lib::account
