#pragma once

#include <string>
#include <string_view>

namespace orvale_app_lib::download::slskd {

// Where the pinned slskd release is asked for: the releases API's origin (the
// metadata path is appended to it) and the roots its certificate must chain to.
struct ReleaseSource {
  std::string api_base_url;  // no trailing slash
  std::string_view ca_pem;

  // The value fixed when the program is built: the real GitHub API over
  // HTTPS in the shipped build, a local stand-in in development builds.
  static ReleaseSource built_in();
};

}  // namespace orvale_app_lib::download::slskd
