#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvale_standin {

enum class UpdateOffer { none, optional, mandatory };

// How the stand-in presents itself; set from the command line or by tests.
struct Scenario {
  std::optional<std::string> maintenance_message;  // closed for maintenance when set
  UpdateOffer update = UpdateOffer::none;
  bool terms_accepted = false;       // a new user starts with the terms to accept
  std::uint16_t login_port = 14742;  // where the sign-in page sends the browser back
};

// Parses the command line (`--port N` and the scenario flags); a message
// on a bad flag.
struct Options {
  std::uint16_t port = 18443;
  Scenario scenario;
};
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);
std::string usage();

}  // namespace orvale_standin
