#pragma once

#include <string>
#include <string_view>

#include "error/result.h"

namespace orvale_app_lib::serato::io {

// Decodes UTF-16BE into UTF-8; odd byte counts and unpaired surrogates are errors.
Result<std::string> utf16be_bytes_to_string(std::string_view bytes);
// Encodes a UTF-8 text as big-endian UTF-16 code units, high byte first.
std::string string_to_utf16be_bytes(std::string_view text);
// The same encoding written at out, which has room for 2 × text.size() bytes; answers the end.
char* encode_utf16be(std::string_view text, char* out);

}  // namespace orvale_app_lib::serato::io
