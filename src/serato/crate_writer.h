#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "serato/unique_fd.h"

namespace orvale_app_lib::serato::io {

// Buffered byte-level writer of crate files; errors are the file system's own text.
class CrateWriter {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  // Creates the file, or truncates it when it exists.
  static Result<CrateWriter> create(const std::filesystem::path& path);
  // Writes to an already open descriptor, which the writer then owns.
  explicit CrateWriter(UniqueFd fd);
  // Writes into the text instead, from its start, which must outlive the
  // writer: the bytes a file of the crate would hold, to compare without
  // writing. Its storage is reused from one crate to the next.
  explicit CrateWriter(std::string& sink);

  // A 4-byte ASCII tag.
  Result<void> write_ascii(std::string_view tag);
  // An unsigned 32-bit number, big-endian.
  Result<void> write_u32_be(std::uint32_t value);
  // The low 5 bytes of the number, big-endian.
  Result<void> write_u64_be(std::uint64_t value);
  // A text as UTF-16BE code units.
  Result<void> write_utf16be(std::string_view text);
  // One byte.
  Result<void> write_u8(std::uint8_t value);
  // Hands the buffered bytes to the file system.
  Result<void> flush();
  // Flushes and closes the file, reporting a failed close.
  Result<void> close();

 private:
  Result<void> put(std::string_view bytes);
  // Space for n (< kBufferSize) more bytes at the end of the buffer, flushing first if needed.
  Result<char*> room(std::size_t n);

  char* base() { return sink_ ? sink_->data() : buffer_.data(); }

  UniqueFd fd_;
  std::string* sink_ = nullptr;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace orvale_app_lib::serato::io
