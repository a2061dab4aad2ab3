#include "http/service_config.h"

#include <cstddef>

#include "orvale_api_base_url.h"

namespace orvale_app_lib::http {

// Generated at build time from the system's ca-certificates bundle.
extern const unsigned char kCaBundle[];
extern const std::size_t kCaBundleSize;

std::string_view built_in_ca_bundle() {
  return {reinterpret_cast<const char*>(kCaBundle), kCaBundleSize};
}

ServiceConfig ServiceConfig::built_in() { return {ORVALE_API_BASE_URL, built_in_ca_bundle()}; }

}  // namespace orvale_app_lib::http
