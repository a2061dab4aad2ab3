/*
 * Opens a downloaded file once without following a final link and records its size and
 * modification time. It then reads by offset only within that size. Later it compares the current
 * size and time against the recorded ones to tell whether the file was written to.
 */
#include "download/audio/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fs/look_up.h"

namespace orvale_app_lib::download::audio {

Result<SourceFile> SourceFile::open(const std::filesystem::path& path) {
  // c_str() would cut a path with an embedded NUL short, so such a path is refused as EINVAL
  // before any open.
  if (path.native().find('\0') != std::string::npos) return AppError::from_errno(EINVAL);
  // Non-blocking so that a FIFO put in its place cannot hang the open; it has
  // no effect on reading a regular file.
  fs::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // With O_NOFOLLOW, a final symbolic link makes the open fail with ELOOP, which is reported as a
  // link.
  if (fd.get() < 0 && errno == ELOOP) return AppError("o arquivo recebido é um link simbólico");
  if (fd.get() < 0) return AppError::from_errno(errno);
  const fs::LookUp opened = fs::look_up_fd(fd.get(), path);
  if (opened.failed()) return AppError::from_errno(opened.error());
  // Anything but a regular file is refused here, after the open, so a FIFO or device opened
  // non-blocking goes no further.
  if (!opened.is(fs::Kind::file)) return AppError("o arquivo recebido não é um arquivo comum");
  const struct stat& st = opened.status();
  return SourceFile(path, std::move(fd), static_cast<std::uint64_t>(st.st_size), st.st_mtim);
}

Result<std::size_t> SourceFile::read_at(std::uint64_t offset, void* buffer,
                                        std::size_t length) const {
  // A read at or past the recorded size gives zero bytes, and the length is clipped so that a file
  // that has grown never yields bytes beyond that size.
  if (offset >= size_) return std::size_t{0};
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd_.get(), static_cast<char*>(buffer) + got, length - got,
                              static_cast<off_t>(offset + got));
    // A pread that returns 0 means the file is now shorter than recorded, so the count read so far
    // is returned short rather than as an error.
    if (n == 0) break;
    if (n < 0) {
      // An interrupted read is retried at the same offset.
      if (errno == EINTR) continue;
      return AppError::from_errno(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

Result<void> SourceFile::unchanged() const {
  const fs::LookUp now = fs::look_up_fd(fd_.get(), path_);
  if (now.failed()) return AppError::from_errno(now.error());
  const struct stat& st = now.status();
  // Both the size and the nanosecond modification time must match the values taken at open.
  if (static_cast<std::uint64_t>(st.st_size) != size_ || st.st_mtim.tv_sec != modified_.tv_sec ||
      st.st_mtim.tv_nsec != modified_.tv_nsec)
    return AppError(kSourceChanged);
  return ok();
}

}  // namespace orvale_app_lib::download::audio
