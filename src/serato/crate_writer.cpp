/*
 * Writes crate-file bytes either through a fixed 8192-byte buffer to a file descriptor, or
 * straight into a caller's string. Each write method asks room for space, fills it in place and
 * advances used_. In file mode, room flushes first when the bytes would not fit, and put and
 * write_utf16be send anything as large as the buffer past it. close must end every writer: in
 * string mode it trims the string, and in file mode it flushes the rest and closes the descriptor.
 */
#include "serato/crate_writer.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "serato/utf16be.h"

namespace orvale_app_lib::serato::io {

namespace {

// Writes all the bytes; done counts those written before a failure.
Result<void> write_all(int fd, std::string_view bytes, std::size_t& done) {
  // Loops because write may take fewer bytes than asked; done is an in-out count, so a retry after
  // EINTR or a short write resumes where it stopped.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return AppError::from_errno(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Result<CrateWriter> CrateWriter::create(const std::filesystem::path& path) {
  // Mode 0666 is narrowed by the process umask; O_TRUNC makes an existing crate start empty.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return AppError::from_errno(errno);
  return CrateWriter(UniqueFd(fd));
}

CrateWriter::CrateWriter(UniqueFd fd) : fd_(std::move(fd)), buffer_(kBufferSize) {}

CrateWriter::CrateWriter(std::string& sink) : sink_(&sink) {}

Result<char*> CrateWriter::room(std::size_t n) {
  if (sink_) {
    // The string's current size serves as capacity: it grows to at least double, so appends cost
    // amortized constant time, and close trims it back to used_.
    if (sink_->size() < used_ + n) sink_->resize(std::max(2 * sink_->size(), used_ + n));
    return sink_->data() + used_;
  }
  // After a successful flush used_ is zero, so any n below kBufferSize fits.
  if (used_ + n > kBufferSize) ORVALE_TRY(flush());
  return buffer_.data() + used_;
}

Result<void> CrateWriter::put(std::string_view bytes) {
  if (!sink_ && bytes.size() >= kBufferSize) {
    // Too big for the buffer: written behind what it holds, without a copy.
    ORVALE_TRY(flush());
    std::size_t done = 0;
    return write_all(fd_.get(), bytes, done);
  }
  ORVALE_ASSIGN(char* p, room(bytes.size()));
  std::memcpy(p, bytes.data(), bytes.size());
  used_ += bytes.size();
  return {};
}

Result<void> CrateWriter::write_ascii(std::string_view tag) { return put(tag); }

Result<void> CrateWriter::write_u32_be(std::uint32_t value) {
  ORVALE_ASSIGN(char* p, room(4));
  // Example: 0x01020304 is stored as the bytes 01 02 03 04.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(value >> (8 * (3 - i)));
  used_ += 4;
  return {};
}

Result<void> CrateWriter::write_u64_be(std::uint64_t value) {
  // Byte 0 takes bits 32 to 39; anything above bit 39 is dropped.
  ORVALE_ASSIGN(char* p, room(5));
  for (int i = 0; i < 5; ++i) p[i] = static_cast<char>(value >> (8 * (4 - i)));
  used_ += 5;
  return {};
}

Result<void> CrateWriter::write_utf16be(std::string_view text) {
  // Encoded straight into the buffer unless the text might not fit in it.
  const std::size_t most = 2 * text.size();
  // Each UTF-8 byte yields at most two UTF-16 bytes (one byte gives one unit, four bytes give a
  // surrogate pair), so twice the length bounds the output.
  if (!sink_ && most >= kBufferSize) return put(string_to_utf16be_bytes(text));
  ORVALE_ASSIGN(char* p, room(most));
  // encode_utf16be returns the end of what it wrote; measured from base(), that end is the new
  // fill level, which may be below the room reserved.
  used_ = static_cast<std::size_t>(encode_utf16be(text, p) - base());
  return {};
}

Result<void> CrateWriter::write_u8(std::uint8_t value) {
  ORVALE_ASSIGN(char* p, room(1));
  *p = static_cast<char>(value);
  ++used_;
  return {};
}

Result<void> CrateWriter::flush() {
  if (sink_) return {};
  std::size_t done = 0;
  const Result<void> written = write_all(fd_.get(), std::string_view(buffer_.data(), used_), done);
  // What was not written stays buffered.
  std::memmove(buffer_.data(), buffer_.data() + done, used_ - done);
  // On success done equals used_, so the buffer empties; after a failure the unwritten tail sits
  // at the front, so a later flush retries only that tail.
  used_ -= done;
  return written;
}

Result<void> CrateWriter::close() {
  if (sink_) {
    // Drops the bytes left over from a longer earlier use of the string.
    sink_->resize(used_);
    return {};
  }
  ORVALE_TRY(flush());
  // release hands the descriptor over first, so it is closed once, here, and its error is reported
  // rather than lost.
  if (::close(fd_.release()) != 0) return AppError::from_errno(errno);
  return {};
}

}  // namespace orvale_app_lib::serato::io
