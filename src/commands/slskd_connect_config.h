#pragma once

#include "download/slskd/connect_config.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::commands {

// The slskd settings from config.json and the keychain; creates the API key
// entry the first time. Creates nothing on disk.
Result<download::slskd::SlskdConnectConfig> build_slskd_connect_config(
    const shell::AppHandle& app, const download::slskd::SecretKeys& keys = {});

}  // namespace orvale_app_lib::commands
