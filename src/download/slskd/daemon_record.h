#pragma once

#include <chrono>
#include <filesystem>

#include "download/slskd/connect_config.h"

namespace orvale_app_lib::download::slskd {

// The record of the daemon the program started, in the daemon's data folder:
// "<daemon pid> <program pid>".
inline constexpr const char* kDaemonRecordFileName = "orvale-daemon.pid";

// How long a connect waits for a stale daemon it stopped to end, and how
// often it looks.
struct StaleDaemonTimings {
  std::chrono::milliseconds wait{10'000};
  std::chrono::milliseconds pause{50};
};

// Records `daemon_pid` as started by this program; best effort.
void record_daemon(const SlskdConnectConfig& config, int daemon_pid);

// Stops the recorded daemon when it outlived the program that started it: it
// still runs the installed executable `binary` and its parent is no longer
// that program (a running program's daemon is left alone). Waits until it has
// ended and its port is free, for `timings.wait` at most. Never fails: a port
// still taken is the port check's to report.
void stop_stale_daemon(const SlskdConnectConfig& config, const std::filesystem::path& binary,
                       const StaleDaemonTimings& timings);

}  // namespace orvale_app_lib::download::slskd
