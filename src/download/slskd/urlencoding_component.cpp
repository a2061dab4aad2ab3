/*
 * Percent-encodes text byte by byte, keeping unreserved ASCII characters and writing every other
 * byte as a percent sign and two upper-case hex digits.
 */
#include "download/slskd/urlencoding_component.h"

namespace orvale_app_lib::download::slskd {

std::string urlencoding_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // The high nibble comes first: a space, 0x20, gives "%20", and the byte 0xC3 gives "%C3",
      // since c is unsigned and the shift stays within 0 to 15.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace orvale_app_lib::download::slskd
