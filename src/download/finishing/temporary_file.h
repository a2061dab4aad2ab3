#pragma once

#include <filesystem>
#include <optional>

#include "error/result.h"

namespace orvale_app_lib::download {

// The ".part.mp3" file of one finishing step, open and locked for as long as
// the step runs, so that a second step aiming at the same name never writes
// into it. A leftover from an earlier run is not locked and is reused.
class TemporaryFile {
 public:
  // The file, emptied and locked; nothing when another step holds it.
  static Result<std::optional<TemporaryFile>> claim(const std::filesystem::path& path);

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  const std::filesystem::path& path() const { return path_; }
  Result<void> write_all(const void* data, std::size_t size);
  Result<void> copy_from(const std::filesystem::path& source);

 private:
  TemporaryFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace orvale_app_lib::download
