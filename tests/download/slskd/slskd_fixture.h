#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "config/config_file.h"
#include "download/slskd/connect_options.h"
#include "download/slskd/connect_phase.h"
#include "secrets/secrets.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace orvale_test {

// Keychain entries of this test alone, removed when it ends.
struct TestSecretKeys {
  orvale_app_lib::download::slskd::SecretKeys keys;
  TestSecretKeys() {
    static std::atomic<int> next{0};
    const std::string suffix = "_test_" + std::to_string(::getpid()) + "_" + std::to_string(next++);
    keys.password = "soulseek_password" + suffix;
    keys.api_key = "slskd_api_key" + suffix;
  }
  ~TestSecretKeys() {
    (void)orvale_app_lib::secrets::delete_(keys.password);
    (void)orvale_app_lib::secrets::delete_(keys.api_key);
  }
};

// A configuration folder with its settings, for connects against the slskd
// stand-in; the work folders of installations go to a temporary folder of
// its own, so a test sees only its own.
struct SlskdFixture {
  TempDir dir;
  TempDir tmp;
  FakeAppHandle app{dir.path() / "config"};
  TestSecretKeys secrets;
  std::uint16_t port = free_loopback_port();

  SlskdFixture() {
    ::setenv("no_proxy", "127.0.0.1,127.0.0.2,localhost", 1);
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
  }
  ~SlskdFixture() { ::unsetenv("TMPDIR"); }

  std::filesystem::path config_dir() const { return dir.path() / "config"; }
  std::filesystem::path binary() const { return config_dir() / "bin" / "slskd"; }
  std::filesystem::path app_dir() const { return config_dir() / "slskd" / "data"; }

  // Settings a connect can build from.
  void configure(const std::string& host = "127.0.0.1", const std::string& user = "ana_dj",
                 const std::string& password = "s3nh@ secreta") {
    orvale_app_lib::config::AppConfig c;
    c.soulseek_username = user;
    c.slskd_host = host;
    c.slskd_port = port;
    ASSERT_TRUE(orvale_app_lib::config::save(config_dir(), c).ok());
    ASSERT_TRUE(orvale_app_lib::secrets::save(secrets.keys.password, password).ok());
  }

  // The slskd stand-in at <config>/bin/slskd, logging in as `scenario` says.
  void install_standin(const std::string& scenario = "logged_in") {
    std::filesystem::create_directories(binary().parent_path());
    std::filesystem::copy_file(ORVALE_SLSKD_STANDIN, binary());
    ::chmod(binary().c_str(), 0755);
    write_text(binary().parent_path() / "orvale-standin-scenario", scenario);
  }

  // The readiness deadline is a guard by default: a connect that logs in
  // ends there, however busy the machine.
  orvale_app_lib::download::slskd::ConnectOptions options(
      std::chrono::milliseconds deadline = std::chrono::seconds(120)) const {
    orvale_app_lib::download::slskd::ConnectOptions o;
    o.readiness.deadline = deadline;
    o.readiness.pause = std::chrono::milliseconds(50);
    o.keys = secrets.keys;
    return o;
  }
};

// The phases and messages a connect or install reports, in order.
struct PhaseRecorder {
  std::vector<std::string> phases;
  std::vector<std::string> messages;
  orvale_app_lib::download::slskd::ProgressReporter reporter() {
    return [this](orvale_app_lib::download::slskd::ConnectPhase p, std::string_view m) {
      phases.emplace_back(orvale_app_lib::download::slskd::phase_name(p));
      messages.emplace_back(m);
    };
  }
};

inline std::vector<std::string> process_arguments(int pid) {
  return nul_terminated(read_text("/proc/" + std::to_string(pid) + "/cmdline"));
}

// Neither running nor a zombie: the pid names no process.
inline bool process_gone(int pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

}  // namespace orvale_test
