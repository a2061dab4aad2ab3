/*
 * Turns the development service's command-line arguments into Options. It starts from the defaults
 * of Options and Scenario and applies each flag in order, so a later flag overrides an earlier
 * one. Parsing stops at the first bad flag, returning nullopt and filling error.
 */
#include "devservice/scenario.h"

#include <charconv>

namespace orvale_standin {

namespace {

// Accepts only a whole decimal number up to 65535; on failure port is left unchanged.
bool parse_port(const std::string& text, std::uint16_t& port) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

std::string usage() {
  return "usage: orvale-standin [--port N] [--login-port N] [--maintenance[=MESSAGE]]\n"
         "                      [--update=optional|mandatory] [--terms-accepted]\n";
}

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes both --flag=value and --flag value; the second form consumes the next argument by
    // advancing i, and a bare flag at the end matches neither form.
    auto value_of = [&](const std::string& flag, std::string& out) {
      if (a.rfind(flag + "=", 0) == 0) {
        out = a.substr(flag.size() + 1);
        return true;
      }
      if (a == flag && i + 1 < args.size()) {
        out = args[++i];
        return true;
      }
      return false;
    };
    std::string v;
    if (value_of("--port", v) || value_of("--login-port", v)) {
      // Picks the target by prefix: --login-port does not start with --port, so only the --port
      // forms set o.port.
      std::uint16_t& target = a.rfind("--port", 0) == 0 ? o.port : o.scenario.login_port;
      if (!parse_port(v, target)) {
        error = "invalid port: " + v;
        return std::nullopt;
      }
    } else if (a == "--maintenance") {
      // A bare --maintenance sets a built-in message, while --maintenance=MESSAGE takes the text
      // after the 14-character prefix, which may be empty.
      o.scenario.maintenance_message = "Estamos em manutenção. Voltamos em breve.";
    } else if (a.rfind("--maintenance=", 0) == 0) {
      o.scenario.maintenance_message = a.substr(14);
    } else if (a == "--update=optional") {
      o.scenario.update = UpdateOffer::optional;
    } else if (a == "--update=mandatory") {
      o.scenario.update = UpdateOffer::mandatory;
    } else if (a == "--terms-accepted") {
      o.scenario.terms_accepted = true;
    } else {
      error = "unknown option: " + a;
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace orvale_standin
