#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "devservice/slskd/daemon.h"
#include "download/slskd/slskd_state.h"
#include "support/test_support.h"

namespace orvale_test {

// The slskd stand-in running in this process on a free loopback port, with
// its folders in a temporary folder, logged in from the start; it moves a
// finished file out of its incomplete folder `move_delay` after reporting it.
class SlskdStandin {
 public:
  explicit SlskdStandin(std::chrono::milliseconds move_delay = {});
  // One that misbehaves as the scenario says (its login delay aside); on
  // `port` when given, taking `api_key` when given instead of its own.
  explicit SlskdStandin(orvale_slskd_standin::Scenario scenario, std::uint16_t port = 0,
                        const std::string& api_key = {});
  ~SlskdStandin();

  const std::filesystem::path& downloads() const { return downloads_; }
  const std::filesystem::path& incomplete() const { return incomplete_; }
  // A connection to it as a local daemon (with its downloads folder).
  orvale_app_lib::download::slskd::Connection local_connection() const;
  // Its request limiters, for a test that plays another client of the daemon.
  orvale_slskd_standin::RequestLimiters& limiters() { return daemon_->limiters(); }
  std::uint16_t port() const { return port_; }
  // GET of an API path, parsed.
  nlohmann::json get(const std::string& path) const;

 private:
  TempDir dir_;
  std::filesystem::path downloads_;
  std::filesystem::path incomplete_;
  std::uint16_t port_ = 0;
  std::unique_ptr<orvale_slskd_standin::Daemon> daemon_;
  std::thread thread_;
};

}  // namespace orvale_test
