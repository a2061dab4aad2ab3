#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

#include "devservice/slskd/daemon_options.h"
#include "devservice/slskd/request_limiters.h"
#include "devservice/slskd/scenario.h"

namespace orvale_slskd_standin {

// The Soulseek server connection as slskd reports it.
struct ServerState {
  bool connected = false;
  bool logged_in = false;
  // slskd's SoulseekClientStates flags as it writes them, e.g. "Connected, LoggedIn".
  std::string flags() const;
};

// The stand-in daemon: slskd's HTTP API on the configured address, every
// /api/ request refused with 401 unless its X-API-Key is a configured key.
// Each area registers its routes from a file of its own (routes.h).
class Daemon {
 public:
  Daemon(DaemonOptions options, Scenario scenario);

  // Checks the folders as slskd does at start-up; a message when one fails.
  bool prepare(std::string& error);
  // Waits out a slow start, then serves until stop(); false when the
  // address cannot be bound.
  bool run();
  void stop();

  const DaemonOptions& options() const { return options_; }
  const Scenario& scenario() const { return scenario_; }
  ServerState server_state() const;
  httplib::Server& server() { return server_; }
  // Its limiters; a test may hold a permit as another client of the daemon would.
  RequestLimiters& limiters() { return limiters_; }

 private:
  bool authorised(const httplib::Request& request) const;
  void write_launch_record() const;

  DaemonOptions options_;
  Scenario scenario_;
  // Before the server: translation units built with other cpp-httplib
  // options see another size of it.
  RequestLimiters limiters_;
  httplib::Server server_;
  std::chrono::steady_clock::time_point api_opened_;
};

}  // namespace orvale_slskd_standin
