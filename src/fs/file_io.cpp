/*
 * Wraps POSIX reads and writes of whole files in Result, turning each errno into
 * AppError::from_errno. Every read opens through open_to_read, which checks what was opened before
 * any byte is read, and then read_all drains the descriptor. Every write creates or truncates the
 * file, and then write_all loops until every byte is out. copy_contents, read_utf8_file and
 * OpenFolder's read build on these same two loops.
 */
#include "fs/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "fs/look_up.h"

namespace orvale_app_lib::fs {

Result<UniqueFd> open_to_read(int folder_fd, const std::filesystem::path& path) {
  UniqueFd fd(::openat(folder_fd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return AppError::from_errno(errno);
  // The kind is asked of the open descriptor, not of the name, so the check and the later reads
  // concern the same object even if the name is replaced in between.
  const LookUp opened = look_up_fd(fd.get(), path);
  if (opened.failed()) return opened.cause();
  if (opened.is(Kind::folder)) return AppError::from_errno(EISDIR);
  if (!opened.is(Kind::file))
    return AppError("Não é um arquivo comum, e sim um pipe, um soquete ou um dispositivo");
  // Reads of the file itself may wait, as for any file.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  // Non-blocking mode is cleared only once the file is known to be regular; a failed F_GETFL
  // (flags < 0) is reported with its errno too.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return AppError::from_errno(errno);
  return fd;
}

Result<std::string> read_file(const std::filesystem::path& path) {
  ORVALE_ASSIGN(const UniqueFd fd, open_to_read(AT_FDCWD, path));
  return read_all(fd.get());
}

Result<std::string> read_all(int fd) {
  std::string out;
  // Reads 64 KiB per call and appends what each call returns, so the whole file ends up in memory
  // whatever its size.
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return AppError::from_errno(errno);
    }
    // Only a read of 0 is the end; a short read is not, so the loop goes on until 0.
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  ORVALE_ASSIGN(std::string bytes, read_file(path));
  if (!is_valid_utf8(bytes)) return AppError("stream did not contain valid UTF-8");
  return bytes;
}

Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
  // O_TRUNC empties an existing file first; mode 0666 applies only to a new file and is narrowed
  // by the process umask.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return AppError::from_errno(errno);
  if (auto written = write_all(fd, bytes); !written) {
    ::close(fd);
    return written;
  }
  // close can report a delayed write that failed, so its error is returned rather than dropped.
  if (::close(fd) != 0) return AppError::from_errno(errno);
  return {};
}

Result<void> write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so done advances by what it took and the rest is
    // offered again: for 100 bytes, a first write of 60 leaves 40 asked from offset 60.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return AppError::from_errno(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> copy_contents(const std::filesystem::path& from, const std::filesystem::path& to) {
  ORVALE_ASSIGN(const std::string bytes, read_file(from));
  return write_file(to, bytes);
}

Result<void> create_dir_all(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return AppError::from_io(ec);
  return {};
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  while (i < s.size()) {
    unsigned char c = p[i];
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte sets the length and payload bits: 110xxxxx for two bytes, 1110xxxx for three,
    // 11110xxx for four. A stray continuation byte, or 0xF8 and above, is refused.
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else
      return false;
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and UTF-16 surrogates are refused; for example, C0 80
    // decodes to 0 with len 2, which is below 0x80, so the answer is false.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

Result<std::string> real_path(const std::string& path) {
  // realpath with a null buffer allocates its answer with malloc; the unique_ptr frees it on both
  // paths out.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return AppError::from_errno(errno);
  return std::string(real.get());
}

}  // namespace orvale_app_lib::fs
