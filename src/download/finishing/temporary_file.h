#pragma once

#include <atomic>
#include <filesystem>
#include <optional>

#include "download/audio/source_file.h"
#include "error/result.h"

namespace orvale_app_lib::download {

// The ".part.mp3" file of one finishing step, made new for it: whatever
// already has the name (a user's file, an earlier download, a link, another
// step's file) is never opened. It is removed when the step ends without
// having moved it into place, unless it is kept.
class TemporaryFile {
 public:
  // A new, empty file; nothing when the name is taken.
  static Result<std::optional<TemporaryFile>> claim(const std::filesystem::path& path);

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  const std::filesystem::path& path() const { return path_; }
  Result<void> write_all(const void* data, std::size_t size);
  // The source's bytes from its start to the size it had when opened, read
  // through its descriptor. Gives up, failing, once `stop` is set.
  Result<void> copy_from(const audio::SourceFile& source, const std::atomic<bool>& stop);
  // It has been renamed into place, or is kept where it is: nothing is
  // removed at the end.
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
