#pragma once

#include <string_view>

namespace orvale_app_lib::download::slskd {

// A local daemon (installed, started and stopped by the program) is wanted
// exactly when the host is "127.0.0.1" or "localhost", byte for byte.
inline bool is_local_host(std::string_view host) {
  return host == "127.0.0.1" || host == "localhost";
}

}  // namespace orvale_app_lib::download::slskd
