#pragma once

#include <cstdint>
#include <string_view>

namespace orvale_app_lib::platform {

// What a Range request header asks of a file of `size` bytes, as an HTTP
// server answers it: the whole file (no header, or one it ignores), one
// inclusive span of it, or nothing it can send.
struct ByteRange {
  enum class Kind { whole, partial, unsatisfiable };
  Kind kind = Kind::whole;
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // inclusive; meaningful for a partial answer
};

// One "bytes=" range: "a-b", "a-" or the suffix "-n". A suffix longer than
// the file is the whole file in one span; a start at or past the end, however
// many digits it has, cannot be met. Malformed headers and lists of several
// ranges are ignored: the whole file is sent.
ByteRange parse_byte_range(std::string_view header, std::uint64_t size);

}  // namespace orvale_app_lib::platform
