/*
 * Reads crate files for a plan from one held-open folder. open() holds the folder, or holds none
 * when nothing or a non-folder stands there. find() then opens one named file and reads it whole
 * into a reused buffer, and hold_exactly() and tracks() work on those bytes. bytes() stays valid
 * only until the next find().
 */
#include "sync/existing_crates.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fs/look_up.h"
#include "fs/unique_fd.h"
#include "serato/crate_file.h"
#include "serato/crate_reader.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::sync::engine {

Result<ExistingCrates> ExistingCrates::open(const std::filesystem::path& subcrates) {
  ExistingCrates crates;
  auto opened = fs::OpenFolder::open(subcrates);
  if (opened) {
    crates.folder_ = std::move(opened).value();
    return crates;
  }
  // Opening failed: a look-up tells whether a folder stands there, and only then does the open
  // failure become the error.
  ORVALE_ASSIGN(const fs::LookUp found, fs::look_up(subcrates).or_error());
  // Not there yet, or no folder: no crate of any name is there to read.
  if (found.kind() != fs::Kind::folder) return crates;
  return AppError("Não foi possível ler '" + text::utf8_lossy(subcrates.native()) +
                  "': " + opened.error().message);
}

Result<ExistingCrates::Found> ExistingCrates::find(const std::string& file_name) {
  // Cleared first so a find that reads nothing leaves bytes() empty instead of the previous
  // crate's bytes.
  size_ = 0;
  if (!folder_) return Found{};
  // O_NONBLOCK: a FIFO of that name must not hang the plan.
  const fs::UniqueFd fd(
      ::openat(folder_->fd(), file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    // Unreadable, or nothing there: only a look-up tells which.
    const fs::LookUp found = fs::look_up_at(folder_->fd(), file_name);
    if (found.failed()) return fs::unreadable(folder_->path() / file_name, found.error());
    // The open failed although a regular file may stand there; such a file is reported as found
    // but not read.
    return Found{found.kind() == fs::Kind::file, false};
  }
  ORVALE_ASSIGN(const fs::LookUp found,
                fs::look_up_fd(fd.get(), folder_->path() / file_name).or_error());
  if (found.kind() != fs::Kind::file) return Found{};
  // The status size is only a starting estimate: read_whole keeps reading to end of file, so a
  // file that grew is still read whole.
  ORVALE_TRY(read_whole(fd.get(), static_cast<std::size_t>(found.status().st_size), file_name));
  return Found{true, true};
}

Result<void> ExistingCrates::read_whole(int fd, std::size_t expected,
                                        const std::string& file_name) {
  // One byte past the size it had, to see its end in the same read.
  std::size_t want = expected + 1;
  for (;;) {
    if (capacity_ < size_ + want) {
      // Doubling keeps copies few. Example: with capacity 0 and expected 100, the first pass
      // allocates 101 bytes; a 100-byte read leaves one byte free, and the next read returns 0.
      const std::size_t grown = std::max(2 * capacity_, size_ + want);
      auto larger = std::make_unique_for_overwrite<char[]>(grown);
      std::copy_n(buffer_.get(), size_, larger.get());
      buffer_ = std::move(larger);
      capacity_ = grown;
    }
    const ssize_t n = ::read(fd, buffer_.get() + size_, capacity_ - size_);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      size_ = 0;
      return fs::unreadable(folder_->path() / file_name, error);
    }
    if (n == 0) return {};
    size_ += static_cast<std::size_t>(n);
    // After the first pass, one more byte of room is enough to see either end of file or growth.
    want = 1;
  }
}

bool ExistingCrates::hold_exactly(const std::vector<std::string>& tracks) {
  serato::crate_file::encode_default_crate(tracks, encoded_);
  return bytes() == encoded_;
}

std::vector<std::string> ExistingCrates::tracks() const {
  serato::io::CrateReader reader(bytes());
  auto crate = serato::crate_file::SeratoCrate::read_from(reader);
  if (!crate) return {};
  return std::move(crate->tracks);
}

}  // namespace orvale_app_lib::sync::engine
