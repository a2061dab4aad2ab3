/*
 * Maps an orvale-resource address to the local path it names: the scheme and localhost prefix must
 * match exactly, the query and fragment are cut off, and the rest is percent-decoded; any other
 * address yields nothing.
 */
#include "platform/linux/resource_address.h"

#include <glib.h>

namespace orvale_app_lib::platform {

std::optional<std::string> resource_address_path(std::string_view uri) {
  const std::string prefix = std::string(kResourceScheme) + "://localhost/";
  if (uri.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string encoded(uri.substr(prefix.size()));
  if (auto q = encoded.find_first_of("?#"); q != std::string::npos) encoded.resize(q);
  // Unescaping refuses an encoded NUL itself.
  char* raw = g_uri_unescape_string(encoded.c_str(), nullptr);
  if (!raw) return std::nullopt;
  std::string path = raw;
  g_free(raw);
  return path;
}

}  // namespace orvale_app_lib::platform
