#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "serato/unique_fd.h"

namespace orvale_app_lib::serato::io {

// Buffered byte-level reader of crate files; byte strings are std::string.
class CrateReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  // Opens the file for reading; the error is the file system's own text.
  static Result<CrateReader> open(const std::filesystem::path& path);
  // Reads from an already open descriptor, which the reader then owns.
  explicit CrateReader(UniqueFd fd);
  // Reads the bytes of a file already read whole.
  explicit CrateReader(std::string_view bytes);

  // Exactly n bytes; no value when the data ends before the first of them.
  Result<std::optional<std::string>> read_exact_or_eof(std::size_t n);
  // A 4-byte tag decoded as UTF-8 with U+FFFD for bad bytes; no value at the end.
  Result<std::optional<std::string>> read_ascii_tag();
  // An unsigned 32-bit big-endian number.
  Result<std::uint32_t> read_u32_be();
  // Five bytes folded big-endian into one number.
  Result<std::uint64_t> read_u64_be();
  // One byte that must equal the expected one.
  Result<void> skip_exact_byte(std::uint8_t expected);
  // A 4-byte tag that must decode to the expected one.
  Result<void> skip_exact_string(std::string_view expected);
  // A UTF-16BE text that must decode to the expected one.
  Result<void> skip_exact_utf16be(std::string_view expected);
  // n bytes decoded as UTF-16BE.
  Result<std::string> read_utf16be_string(std::size_t n);

 private:
  // Refills the buffer; false at the end of the data.
  Result<bool> fill();
  // The next n bytes, consumed, when the buffer already holds them all; else null.
  const char* take_buffered(std::size_t n);

  UniqueFd fd_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

}  // namespace orvale_app_lib::serato::io
