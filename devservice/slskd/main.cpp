// A stand-in for the slskd daemon, for development and tests: slskd's command
// line, environment and configuration file, and its HTTP API in its own JSON
// shapes, with a Soulseek login that goes as a scenario says.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "devservice/slskd/daemon.h"

extern char** environ;

namespace {

std::filesystem::path executable_dir() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  return std::filesystem::path(std::string(buf, static_cast<std::size_t>(n))).parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvale_slskd_standin;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = read_daemon_options(args, environ, error);
  if (!options) {
    std::fprintf(stderr, "slskd stand-in: %s\n", error.c_str());
    return 2;
  }
  auto scenario = choose_scenario(options->standin_scenario, executable_dir(), error);
  if (!scenario) {
    std::fprintf(stderr, "slskd stand-in: %s\n", error.c_str());
    return 2;
  }
  Daemon daemon(std::move(*options), *scenario);
  if (!daemon.prepare(error)) {
    std::fprintf(stderr, "slskd stand-in: %s\n", error.c_str());
    return 1;
  }
  if (!daemon.run()) {
    std::fprintf(stderr, "slskd stand-in: cannot listen on %s:%u\n",
                 daemon.options().http_ip_address.c_str(),
                 static_cast<unsigned>(daemon.options().http_port));
    return 1;
  }
  return 0;
}
