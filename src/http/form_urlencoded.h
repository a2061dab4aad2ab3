#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvale_app_lib::http {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded as the WHATWG URL Standard serialises it:
// ASCII letters, digits and "*-._" stay, a blank becomes "+", every other
// byte becomes "%XX" (upper-case hex).
std::string form_encode(std::string_view text);
std::string form_encode_pairs(const FormPairs& pairs);

// Pairs split at "&" (empty ones skipped) and at the first "=", "+" read as
// a blank, percent escapes decoded, invalid UTF-8 replaced.
FormPairs form_decode(std::string_view query);

}  // namespace orvale_app_lib::http
