#include "download/finishing/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fs/file_io.h"

namespace orvale_app_lib::download {

namespace {

constexpr std::size_t kCopyChunk = 256 * 1024;

bool same_file(int fd, const std::filesystem::path& path) {
  struct stat opened {
  }, named{};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

Result<std::optional<TemporaryFile>> TemporaryFile::claim(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos) return AppError::from_errno(EINVAL);
  // Exclusive and without following links: an entry of that name, even a
  // dangling link, is left as it is and the caller takes another name.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) return std::optional<TemporaryFile>(TemporaryFile(path, fd));
  if (errno == EEXIST) return std::optional<TemporaryFile>();
  return AppError::from_errno(errno);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), placed_(other.placed_) {
  other.fd_ = -1;
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    close_and_discard();
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    placed_ = other.placed_;
    other.fd_ = -1;
  }
  return *this;
}

TemporaryFile::~TemporaryFile() { close_and_discard(); }

void TemporaryFile::close_and_discard() {
  if (fd_ < 0) return;
  // Only while the name is still this file: once it is let go, another step
  // may have claimed a new file under it.
  if (!placed_ && same_file(fd_, path_)) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

Result<void> TemporaryFile::write_all(const void* data, std::size_t size) {
  return fs::write_all(fd_, std::string_view(static_cast<const char*>(data), size));
}

Result<void> TemporaryFile::copy_from(const audio::SourceFile& source,
                                      const std::atomic<bool>& stop) {
  std::vector<char> buffer(kCopyChunk);
  for (std::uint64_t done = 0; done < source.size();) {
    if (stop.load(std::memory_order_relaxed)) return AppError(kFinishingStopped);
    ORVALE_ASSIGN(const std::size_t n, source.read_at(done, buffer.data(), buffer.size()));
    // Cut shorter since it was checked.
    if (n == 0) return AppError(audio::kSourceChanged);
    ORVALE_TRY(write_all(buffer.data(), n));
    done += n;
  }
  return ok();
}

}  // namespace orvale_app_lib::download
