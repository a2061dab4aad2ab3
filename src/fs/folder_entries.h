#pragma once

#include <dirent.h>

#include <cstddef>
#include <memory>

namespace orvale_app_lib::fs {

// The entries of a folder held open, read from the kernel as they come.
// readdir(3) in glibc ends a listing quietly at an ENOENT met midway, which a
// failing drive answers as it answers any error: here every error met after
// the first entries stays an error, as the listing is not whole.
class FolderEntries {
 public:
  // As much as glibc's own folder streams read at once.
  static constexpr std::size_t kBufferSize = 32 * 1024;
  // A buffer that one walk hands from folder to folder: a fresh one per
  // folder costs more than listing a small folder.
  using Buffer = std::unique_ptr<char[]>;
  static Buffer new_buffer();

  // Reads from the descriptor's current place; the descriptor stays the caller's.
  explicit FolderEntries(int fd);
  // The same into the caller's buffer (of kBufferSize bytes), which must
  // outlive the listing.
  FolderEntries(int fd, char* buffer);

  // The next entry, "." and ".." left out; nothing at the end or at an error.
  const struct dirent64* next();
  // The error that ended the listing; 0 when it reached its end.
  int error() const { return error_; }

 private:
  int fd_;
  Buffer own_;
  char* buffer_;
  std::size_t size_ = 0;
  std::size_t offset_ = 0;
  int error_ = 0;
  bool ended_ = false;
};

}  // namespace orvale_app_lib::fs
