#pragma once

#include <chrono>

#include "download/slskd/connect_config.h"
#include "download/slskd/daemon_record.h"
#include "download/slskd/release_source.h"

namespace orvale_app_lib::download::slskd {

// How long the readiness wait lasts and how often it asks.
struct ReadinessTimings {
  std::chrono::milliseconds deadline{20'000};
  std::chrono::milliseconds pause{500};
};

// What a connect needs besides the settings; tests shorten the waits and
// point the installation at a local release host and the keychain at entries
// of their own.
struct ConnectOptions {
  ReleaseSource release = ReleaseSource::built_in();
  ReadinessTimings readiness;
  StaleDaemonTimings stale_daemon;
  SecretKeys keys;
};

}  // namespace orvale_app_lib::download::slskd
