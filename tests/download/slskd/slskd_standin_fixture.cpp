#include "download/slskd/slskd_standin_fixture.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "support/loopback.h"

namespace orvale_test {

namespace {

constexpr const char* kApiKey = "0f3c7d1e-4b2a-4c8e-9d6f-1a2b3c4d5e6f";

}  // namespace

// Delegates to the scenario constructor, passing a default Scenario in which only the move delay
// is set.
SlskdStandin::SlskdStandin(std::chrono::milliseconds move_delay)
    : SlskdStandin([move_delay] {
        orvale_slskd_standin::Scenario scenario;
        scenario.move_delay = move_delay;
        return scenario;
      }()) {}

SlskdStandin::SlskdStandin(orvale_slskd_standin::Scenario scenario, std::uint16_t port,
                           const std::string& api_key)
    : downloads_(dir_ / "downloads"), incomplete_(dir_ / "incomplete") {
  bypass_proxies_for_loopback();
  std::filesystem::create_directories(downloads_);
  std::filesystem::create_directories(incomplete_);
  orvale_slskd_standin::DaemonOptions options;
  // A port of 0 means a free loopback port is chosen here. Another process can still take that
  // port before the daemon binds it, and the start-up wait below reports that case.
  port_ = port != 0 ? port : free_loopback_port();
  options.http_port = port_;
  options.app_dir = dir_ / "data";
  options.downloads_dir = downloads_;
  options.incomplete_dir = incomplete_;
  options.slsk_username = "orvale_user";
  options.slsk_password = "secret";
  options.api_keys["orvale"] = api_key.empty() ? kApiKey : api_key;
  // Whatever login delay the scenario asks for is overridden, so the daemon is logged in from the
  // start.
  scenario.login_delay = std::chrono::milliseconds(0);
  daemon_ = std::make_unique<orvale_slskd_standin::Daemon>(std::move(options), scenario);
  std::filesystem::create_directories(dir_ / "data");
  // Until it listens, or its run ended without listening (the port taken).
  auto ended = std::make_shared<std::atomic<bool>>(false);
  // The shared flag lets the wait below end when run returns without the server ever running.
  thread_ = std::thread([this, ended] {
    daemon_->run();
    *ended = true;
  });
  // Polls every millisecond, with no deadline of its own.
  while (!daemon_->server().is_running() && !*ended)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Checked again after the wait, because the wait can also end through the flag.
  if (!daemon_->server().is_running()) {
    // A joinable thread left behind would end the whole test program.
    daemon_->stop();
    thread_.join();
    throw std::runtime_error("the slskd stand-in did not start");
  }
}

SlskdStandin::~SlskdStandin() {
  daemon_->stop();
  thread_.join();
}

// Always carries kApiKey, even when the daemon was given another key.
orvale_app_lib::download::slskd::Connection SlskdStandin::local_connection() const {
  auto c = orvale_app_lib::download::slskd::make_connection("127.0.0.1", port_, kApiKey);
  c.downloads_dir = downloads_;
  return c;
}

// The body is parsed as JSON, so a non-JSON answer makes nlohmann::json throw here.
nlohmann::json SlskdStandin::get(const std::string& path) const {
  const auto answer = local_connection().get(path);
  return nlohmann::json::parse(answer.body);
}

}  // namespace orvale_test
