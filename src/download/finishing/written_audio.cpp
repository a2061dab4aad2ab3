#include "download/finishing/written_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string_view>
#include <vector>

namespace orvale_app_lib::download {

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// A file system that keeps nothing to flush answers one of these.
bool nothing_to_flush(int error) {
  return error == EINVAL || error == EROFS || error == ENOTSUP || error == ENOSYS;
}

}  // namespace

Result<void> settle_on_drive(int fd) {
  // A drive that allocates late says only now that it is full; and only
  // pages already on the drive can be dropped.
  if (::fdatasync(fd) != 0 && !nothing_to_flush(errno)) return AppError::from_errno(errno);
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  return {};
}

Result<WrittenAudio> read_written_audio(int fd, std::uint64_t first_frame) {
  std::vector<char> buffer(kChunk);
  WrittenAudio audio;
  auto at = static_cast<off_t>(first_frame);
  for (bool ended = false; !ended;) {
    // Whole chunks, however the reads come: the digest must not depend on them.
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      const ssize_t n = ::pread(fd, buffer.data() + filled, buffer.size() - filled, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return AppError::from_errno(errno);
      if (n == 0) {
        ended = true;
        break;
      }
      filled += static_cast<std::size_t>(n);
      at += n;
    }
    if (filled == 0) break;
    const std::size_t chunk_hash =
        std::hash<std::string_view>{}(std::string_view(buffer.data(), filled));
    audio.digest = (audio.digest ^ chunk_hash) * 0x100000001b3ull + filled;
    audio.size += filled;
  }
  return audio;
}

}  // namespace orvale_app_lib::download
