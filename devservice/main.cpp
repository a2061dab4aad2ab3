// Local stand-in for the product's web service, for development and tests.
// Runs until it is sent SIGTERM or SIGINT.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devservice/scenario.h"
#include "devservice/standin_service.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = orvale_standin::parse_options(args, error);
  if (!options) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), orvale_standin::usage().c_str());
    return 2;
  }
  orvale_standin::StandinService service(options->scenario);
  if (!service.start(options->port)) {
    std::fprintf(stderr, "orvale-standin: cannot listen on 127.0.0.1:%u\n",
                 static_cast<unsigned>(options->port));
    return 1;
  }
  std::fprintf(stderr, "orvale-standin: listening on %s\n", service.base_url().c_str());
  for (;;) pause();
}
