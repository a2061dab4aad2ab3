#pragma once

#include <atomic>
#include <filesystem>
#include <optional>

#include "error/result.h"

namespace orvale_app_lib::download {

// The ".part.mp3" file of one finishing step, open and locked for as long as
// the step runs, so that a second step aiming at the same name never writes
// into it. A leftover from an earlier run is not locked and is reused. It is
// removed when the step ends without having moved it into place.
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
  // Gives up, failing, once `stop` is set.
  Result<void> copy_from(const std::filesystem::path& source, const std::atomic<bool>& stop);
  // It has been renamed into place: nothing is removed at the end.
  void placed() { placed_ = true; }

 private:
  TemporaryFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  void close_and_discard();

  std::filesystem::path path_;
  int fd_ = -1;
  bool placed_ = false;
};

// The text of a step that gave up because the program is closing.
inline constexpr const char* kFinishingStopped =
    "Finalização do MP3 interrompida: o programa está sendo fechado.";

}  // namespace orvale_app_lib::download
