#pragma once

#include <string>
#include <string_view>

namespace orvale_app_lib::download::slskd {

// RFC 3986 percent-encoding of one path segment: only ASCII letters, digits
// and "-._~" stay; every other byte becomes %XX (upper-case hex).
std::string urlencoding_component(std::string_view text);

}  // namespace orvale_app_lib::download::slskd
