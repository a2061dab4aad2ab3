#pragma once

#include <memory>

#include "download/slskd/connect_options.h"
#include "download/slskd/connect_request.h"
#include "download/slskd/slskd_state.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::commands {

// Saves the Soulseek and slskd settings (and a non-blank password), then
// connects, emitting soulseek-connect-progress for each step.
Result<void> connect_soulseek(const shell::AppHandle& app, download::slskd::SlskdState& state,
                              const download::slskd::ConnectSoulseekRequest& request,
                              const download::slskd::ConnectOptions& options = {});
// The SlskdState registered at start-up.
Result<std::shared_ptr<download::slskd::SlskdState>> shared_slskd_state(
    const shell::AppHandle& app);

Result<void> test_soulseek_connection(download::slskd::SlskdState& state);
// Stops the daemon and forgets the stored password; settings stay.
Result<void> disconnect_soulseek(download::slskd::SlskdState& state,
                                 const download::slskd::SecretKeys& keys = {});

}  // namespace orvale_app_lib::commands
