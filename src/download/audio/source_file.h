#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>

#include "error/result.h"
#include "fs/unique_fd.h"

namespace orvale_app_lib::download::audio {

// A downloaded file as it was when opened: opened once, never through a link,
// and read only up to the size it had then, so that whatever reads it later
// (the check, the copy, the encoding) reads the very bytes the first one did.
class SourceFile {
 public:
  static Result<SourceFile> open(const std::filesystem::path& path);

  // The name it was opened by: for its extension, never to open it again.
  const std::filesystem::path& path() const { return path_; }
  std::uint64_t size() const { return size_; }

  // Up to `length` bytes from `offset`, never past the size it had when
  // opened; fewer only at that end. A file cut shorter since reads short.
  Result<std::size_t> read_at(std::uint64_t offset, void* buffer, std::size_t length) const;

  // Fails when the file was written to since it was opened: another size, or
  // another modification time.
  Result<void> unchanged() const;

 private:
  SourceFile(std::filesystem::path path, fs::UniqueFd fd, std::uint64_t size, timespec modified)
      : path_(std::move(path)), fd_(std::move(fd)), size_(size), modified_(modified) {}

  std::filesystem::path path_;
  fs::UniqueFd fd_;
  std::uint64_t size_ = 0;
  timespec modified_{};
};

// Said of a downloaded file that changed while it was being judged or copied.
inline constexpr const char* kSourceChanged = "o arquivo mudou depois de verificado";

}  // namespace orvale_app_lib::download::audio
