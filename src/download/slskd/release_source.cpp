/*
 * Pairs the releases URL fixed at build time with the HTTP layer's built-in certificate bundle.
 */
#include "download/slskd/release_source.h"

#include "http/service_config.h"
#include "orvale_slskd_releases_url.h"

namespace orvale_app_lib::download::slskd {

ReleaseSource ReleaseSource::built_in() {
  return {ORVALE_SLSKD_RELEASES_URL, http::built_in_ca_bundle()};
}

}  // namespace orvale_app_lib::download::slskd
