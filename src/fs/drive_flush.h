#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "error/result.h"

namespace orvale_app_lib::fs {

// written() and rearranged() in one.
Result<void> note(const std::filesystem::path& path, bool whole_drive);

// A file this thread has just put in place, or removed, on a drive the user
// may unplug as soon as the command answers. Inside a DriveFlush it waits for
// that flush; on its own the file and its folder are flushed at once.
Result<void> written(const std::filesystem::path& path);
// Names anywhere below the folder were moved: the whole drive is flushed
// (on FUSE, which hears no such flush, the folder itself).
Result<void> rearranged(const std::filesystem::path& folder);

// Gathers what one command writes and puts it on its drives before the
// command answers: each file, then its folder; or, for many files on a drive
// the kernel runs, one syncfs of it, far cheaper than a flush per file. A
// FUSE daemon (exfat-fuse, ntfs-3g, fusefat) hears no syncfs, only the flush
// of each file. One opened inside another leaves the flush to the outer one.
class DriveFlush {
 public:
  DriveFlush();
  // What was not flushed is flushed, its failures ignored: a command that
  // failed part-way keeps what it wrote.
  ~DriveFlush();
  DriveFlush(const DriveFlush&) = delete;
  DriveFlush& operator=(const DriveFlush&) = delete;

  Result<void> flush();

 private:
  friend Result<void> note(const std::filesystem::path& path, bool whole_drive);

  struct Written {
    std::filesystem::path path;
    bool whole_drive = false;
  };
  DriveFlush* outer_;
  std::vector<Written> written_;
};

// Each flush made, with the path it was made through; for tests.
enum class FlushStep { file, folder, drive };
using FlushObserver = std::function<void(FlushStep, const std::filesystem::path&)>;
void observe_flushes(FlushObserver observer);

}  // namespace orvale_app_lib::fs
