/*
 * Lists a folder descriptor with raw getdents64 calls. Each call fills a buffer of kBufferSize
 * bytes, and next() walks its records one by one, refilling when they run out. An error that ends
 * the listing is kept in error_ rather than taken for the end.
 */
#include "fs/folder_entries.h"

#include <cerrno>
#include <string_view>

namespace orvale_app_lib::fs {

FolderEntries::Buffer FolderEntries::new_buffer() {
  return std::make_unique_for_overwrite<char[]>(kBufferSize);
}

FolderEntries::FolderEntries(int fd) : fd_(fd), own_(new_buffer()), buffer_(own_.get()) {}

FolderEntries::FolderEntries(int fd, char* buffer) : fd_(fd), buffer_(buffer) {}

const struct dirent64* FolderEntries::next() {
  for (;;) {
    if (offset_ >= size_) {
      if (ended_) return nullptr;
      ssize_t read;
      do {
        read = ::getdents64(fd_, buffer_, kBufferSize);
      } while (read < 0 && errno == EINTR);
      if (read <= 0) {
        ended_ = true;
        if (read < 0) error_ = errno;
        return nullptr;
      }
      size_ = static_cast<std::size_t>(read);
      offset_ = 0;
    }
    const auto* entry = reinterpret_cast<const struct dirent64*>(buffer_ + offset_);
    // Records vary in size; d_reclen is the step from one record to the next.
    offset_ += entry->d_reclen;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") return entry;
  }
}

}  // namespace orvale_app_lib::fs
