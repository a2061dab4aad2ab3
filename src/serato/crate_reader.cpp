/*
 * Reads crate bytes through a buffer that is either refilled from a file descriptor or holds a
 * whole in-memory input from the start. pos_ and end_ mark the unread part of buffer_, and fill
 * resets both. Fixed-size reads first try take_buffered, which returns a pointer into the buffer
 * without copying. When the wanted bytes cross the buffer's end they fall back to
 * read_exact_or_eof. That function tells a clean end (no value) from a truncated read (error).
 */
#include "serato/crate_reader.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "fs/file_io.h"
#include "serato/utf16be.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::serato::io {

namespace {

// A length field may claim up to 4 GiB; grow with the data actually read
// instead of trusting it.
constexpr std::size_t kMaxUpfrontReserve = 64 * 1024;

std::string quoted_expected(std::string_view expected) {
  return "Expected '" + std::string(expected) + "'";
}

// Big-endian fold: the first byte is most significant, so 00 00 01 00 gives 256; up to 8 bytes
// fit.
std::uint64_t fold_be(std::string_view bytes) {
  std::uint64_t v = 0;
  for (char c : bytes) v = (v << 8) | static_cast<std::uint8_t>(c);
  return v;
}

}  // namespace

Result<CrateReader> CrateReader::open(const std::filesystem::path& path) {
  // A named pipe in a crate's place is refused, not waited on.
  ORVALE_ASSIGN(UniqueFd fd, fs::open_to_read(AT_FDCWD, path));
  return CrateReader(std::move(fd));
}

// pos_ and end_ start equal, so the first read triggers fill.
CrateReader::CrateReader(UniqueFd fd) : fd_(std::move(fd)), buffer_(kBufferSize) {}

// The whole input is in the buffer at once, so pos_ reaching end_ is the end of the data.
CrateReader::CrateReader(std::string_view bytes)
    : buffer_(bytes.begin(), bytes.end()), end_(bytes.size()) {}

Result<bool> CrateReader::fill() {
  // Bytes given whole have no more behind them.
  if (fd_.get() < 0) {
    // Emptying the buffer keeps every later call at the end as well.
    pos_ = end_ = 0;
    return false;
  }
  for (;;) {
    // Reads at most one buffer's worth; short reads are fine because callers loop.
    const ssize_t n = ::read(fd_.get(), buffer_.data(), buffer_.size());
    if (n < 0) {
      // An interrupted read is retried; any other failure reports errno.
      if (errno == EINTR) continue;
      return AppError::from_errno(errno);
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    // Zero bytes read means the end of the file.
    return n > 0;
  }
}

const char* CrateReader::take_buffered(std::size_t n) {
  // Written as a difference so no n can overflow it; on null, pos_ is unchanged.
  if (end_ - pos_ < n) return nullptr;
  const char* p = buffer_.data() + pos_;
  pos_ += n;
  return p;
}

Result<std::optional<std::string>> CrateReader::read_exact_or_eof(std::size_t n) {
  std::string out;
  // Capped, so a length field claiming 4 GiB reserves only 64 KiB before data actually arrives.
  out.reserve(std::min(n, kMaxUpfrontReserve));
  while (out.size() < n) {
    if (pos_ == end_) {
      ORVALE_ASSIGN(const bool more, fill());
      if (!more) break;
    }
    const std::size_t take = std::min(n - out.size(), end_ - pos_);
    out.append(buffer_.data() + pos_, take);
    pos_ += take;
  }
  // Checked first, so n == 0 returns an empty value rather than no value.
  if (out.size() == n) return std::optional<std::string>(std::move(out));
  // Nothing was read: the data ended before the first byte.
  if (out.empty()) return std::optional<std::string>();
  // Some bytes were read and consumed, so the data is truncated.
  return AppError("Expected to read " + std::to_string(n) + " bytes, but read only " +
                  std::to_string(out.size()));
}

// The fast paths below take bytes the buffer already holds; whatever crosses
// its end goes through read_exact_or_eof and its messages.
Result<std::optional<std::string>> CrateReader::read_ascii_tag() {
  // Decoded lossily, so bytes that are not UTF-8 become U+FFFD and the tag is never empty.
  if (const char* p = take_buffered(4))
    return std::optional<std::string>(text::utf8_lossy(std::string_view(p, 4)));
  ORVALE_ASSIGN(auto bytes, read_exact_or_eof(4));
  if (!bytes) return std::optional<std::string>();
  return std::optional<std::string>(text::utf8_lossy(*bytes));
}

Result<std::uint32_t> CrateReader::read_u32_be() {
  if (const char* p = take_buffered(4))
    return static_cast<std::uint32_t>(fold_be(std::string_view(p, 4)));
  ORVALE_ASSIGN(auto bytes, read_exact_or_eof(4));
  if (!bytes) return AppError("Expected 4 bytes but found EOF");
  return static_cast<std::uint32_t>(fold_be(*bytes));
}

Result<std::uint64_t> CrateReader::read_u64_be() {
  // Five bytes, so the value never exceeds 40 bits.
  if (const char* p = take_buffered(5)) return fold_be(std::string_view(p, 5));
  ORVALE_ASSIGN(auto bytes, read_exact_or_eof(5));
  if (!bytes) return AppError("Expected bytes but found EOF");
  return fold_be(*bytes);
}

Result<void> CrateReader::skip_exact_byte(std::uint8_t expected) {
  ORVALE_ASSIGN(auto bytes, read_exact_or_eof(1));
  if (!bytes) return AppError("Expected a byte but found EOF");
  const auto found = static_cast<std::uint8_t>((*bytes)[0]);
  if (found != expected)
    return AppError("Expected byte " + std::to_string(expected) + " but found " +
                    std::to_string(found));
  return {};
}

Result<void> CrateReader::skip_exact_string(std::string_view expected) {
  // The raw bytes are compared first; the lossy decoding is tried only when they differ.
  if (const char* p = take_buffered(4)) {
    const std::string_view bytes(p, 4);
    if (bytes == expected) return {};
    const std::string found = text::utf8_lossy(bytes);
    if (found == expected) return {};
    return AppError(quoted_expected(expected) + " but found '" + found + "'");
  }
  ORVALE_ASSIGN(auto tag, read_ascii_tag());
  if (!tag) return AppError(quoted_expected(expected) + ", but found EOF");
  if (*tag != expected) return AppError(quoted_expected(expected) + " but found '" + *tag + "'");
  return {};
}

Result<void> CrateReader::skip_exact_utf16be(std::string_view expected) {
  // The byte count is the UTF-16BE encoding of the expected text, so exactly that many bytes are
  // consumed.
  ORVALE_ASSIGN(auto bytes, read_exact_or_eof(string_to_utf16be_bytes(expected).size()));
  if (!bytes) return AppError(quoted_expected(expected) + ", but found EOF");
  // Bytes that do not decode as UTF-16BE fail here, before the comparison.
  ORVALE_ASSIGN(std::string found, utf16be_bytes_to_string(*bytes));
  if (found != expected) return AppError(quoted_expected(expected) + " but found '" + found + "'");
  return {};
}

Result<std::string> CrateReader::read_utf16be_string(std::size_t n) {
  // For n == 0 this takes nothing from the buffer and decodes an empty text.
  if (const char* p = take_buffered(n)) return utf16be_bytes_to_string(std::string_view(p, n));
  ORVALE_ASSIGN(auto bytes, read_exact_or_eof(n));
  if (!bytes) return AppError("Expected UTF-16 bytes but found EOF");
  return utf16be_bytes_to_string(*bytes);
}

}  // namespace orvale_app_lib::serato::io
