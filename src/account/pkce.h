#pragma once

#include <string>
#include <string_view>

namespace orvale_app_lib::account {

// PKCE with the S256 transformation: a verifier of 32 random bytes and its
// challenge, both unpadded URL-safe Base64 (43 characters).
std::string generate_code_verifier();
std::string code_challenge(std::string_view verifier);
std::string base64url_unpadded(std::string_view bytes);

}  // namespace orvale_app_lib::account
