#pragma once

#include <cstdint>
#include <string>

namespace orvale_standin {

// The identity provider's page of the stand-in: approving sends the browser
// to the app's loopback listener with `code` and `state`, refusing with
// `error`.
std::string sign_in_page(std::uint16_t login_port, const std::string& code,
                         const std::string& state);

}  // namespace orvale_standin
