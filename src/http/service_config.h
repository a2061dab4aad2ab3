#pragma once

#include <string>
#include <string_view>

namespace orvale_app_lib::http {

// Where the web service lives and which roots its certificate must chain to.
// Tests point both at loopback doubles.
struct ServiceConfig {
  std::string base_url;  // ends in "/api", no trailing slash
  std::string_view ca_pem;

  // The values fixed when the program is built.
  static ServiceConfig built_in();
};

// The copy of the Mozilla root list built into the executable (PEM).
std::string_view built_in_ca_bundle();

}  // namespace orvale_app_lib::http
