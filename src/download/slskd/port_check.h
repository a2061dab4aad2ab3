#pragma once

#include <cstdint>
#include <string>

#include "error/result.h"

namespace orvale_app_lib::download::slskd {

// Fails only when every address of host:port refuses a listening socket and
// the last refusal is "address in use"; any other trouble (the host does not
// resolve, no permission) lets the connect go on.
Result<void> check_port_available(const std::string& host, std::uint16_t port);

}  // namespace orvale_app_lib::download::slskd
