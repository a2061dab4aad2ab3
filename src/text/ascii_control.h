#pragma once

namespace orvale_app_lib::text {

// The C0 controls and DEL: bytes that stand for no character of a name.
inline bool is_ascii_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace orvale_app_lib::text
