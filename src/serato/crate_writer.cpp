#include "serato/crate_writer.h"

#include <fcntl.h>

#include <cerrno>

#include "serato/utf16be.h"

namespace orvale_app_lib::serato::io {

Result<CrateWriter> CrateWriter::create(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return AppError::from_errno(errno);
  return CrateWriter(UniqueFd(fd));
}

CrateWriter::CrateWriter(UniqueFd fd) : fd_(std::move(fd)) { buffer_.reserve(kBufferSize); }

Result<void> CrateWriter::put(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) ORVALE_TRY(flush());
  if (bytes.size() >= kBufferSize) {
    buffer_.assign(bytes);
    return flush();
  }
  buffer_.append(bytes);
  return {};
}

Result<void> CrateWriter::write_ascii(std::string_view tag) { return put(tag); }

Result<void> CrateWriter::write_u32_be(std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                         static_cast<char>(value >> 8), static_cast<char>(value)};
  return put(std::string_view(bytes, sizeof bytes));
}

Result<void> CrateWriter::write_u64_be(std::uint64_t value) {
  char bytes[5];
  for (int i = 0; i < 5; ++i) bytes[i] = static_cast<char>(value >> (8 * (4 - i)));
  return put(std::string_view(bytes, sizeof bytes));
}

Result<void> CrateWriter::write_utf16be(std::string_view text) {
  return put(string_to_utf16be_bytes(text));
}

Result<void> CrateWriter::write_u8(std::uint8_t value) {
  const char byte = static_cast<char>(value);
  return put(std::string_view(&byte, 1));
}

Result<void> CrateWriter::write_bytes(std::string_view bytes) { return put(bytes); }

Result<void> CrateWriter::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_.get(), buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      buffer_.erase(0, done);
      return AppError::from_errno(err);
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return {};
}

Result<void> CrateWriter::close() {
  ORVALE_TRY(flush());
  if (::close(fd_.release()) != 0) return AppError::from_errno(errno);
  return {};
}

}  // namespace orvale_app_lib::serato::io
