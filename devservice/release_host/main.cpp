// A stand-in for the GitHub releases API that serves the pinned slskd release
// with the slskd stand-in inside, for development and tests. Runs until it is
// sent SIGTERM or SIGINT.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>

#include "devservice/release_host/release_host.h"

int main(int argc, char** argv) {
  using namespace orvale_release_host;
  // Defaults for absent flags; program has none and is checked once all arguments are read.
  std::uint16_t port = 18480;
  std::string program;
  Scenario scenario = Scenario::ok;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A flag whose value is missing, such as a trailing --port, falls through to the usage branch
    // instead of reading past argv.
    const bool has_value = i + 1 < argc;
    if (a == "--port" && has_value) {
      const std::string v = argv[++i];
      unsigned value = 0;
      // from_chars must consume the whole text and the value must fit 16 bits, so 80x, -1 or 70000
      // exit with 2.
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
      if (ec != std::errc() || end != v.data() + v.size() || value > 65535) {
        std::fprintf(stderr, "invalid port: %s\n", v.c_str());
        return 2;
      }
      port = static_cast<std::uint16_t>(value);
    } else if (a == "--program" && has_value) {
      program = argv[++i];
    } else if (a == "--scenario" && has_value) {
      auto parsed = parse_scenario(argv[++i]);
      if (!parsed) {
        std::fprintf(stderr, "unknown scenario: %s\n", argv[i]);
        return 2;
      }
      scenario = *parsed;
    } else {
      std::fprintf(stderr,
                   "usage: orvale-release-host --program PATH [--port N] "
                   "[--scenario ok|missing_asset|wrong_digest|no_digest|no_executable|\n"
                   "            endless_metadata|endless_archive]\n");
      return 2;
    }
  }
  if (program.empty()) {
    std::fprintf(stderr, "orvale-release-host: --program is required\n");
    return 2;
  }
  ReleaseHost host(program, scenario);
  std::string error;
  // A failure to start exits with 1, apart from the 2 used for command-line mistakes.
  if (!host.start(port, error)) {
    std::fprintf(stderr, "orvale-release-host: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "orvale-release-host: listening on %s\n", host.base_url().c_str());
  // The server runs on host's own thread; main only waits until a signal ends the process.
  for (;;) pause();
}
