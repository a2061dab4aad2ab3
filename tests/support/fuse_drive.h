#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orvale_test {

// The file systems DJs' shared drives carry.
enum class DriveFormat { exfat, fat32, ntfs };

const std::vector<DriveFormat>& drive_formats();

// Why this process cannot mount a file system of its own; nothing when it can.
std::optional<std::string> private_mounts_unavailable();
std::string drive_format_name(DriveFormat format);

// A small image of one drive file system, made with its mkfs and mounted
// through its FUSE program. Every process that links this fixture runs in a
// private mount namespace of its own (entered before main, while it has one
// thread), so a mount never outlives the test process nor reaches another.
class FuseDrive {
 public:
  // Why no drive of this format can be mounted here; nothing when one can.
  static std::optional<std::string> unavailable(DriveFormat format);

  // Mounts a fresh, empty drive; throws with the tools' output when it cannot.
  // `options` go to the FUSE program's -o (ntfs-3g's windows_names, ...);
  // `image_bytes` sizes the image, 0 for the format's small default.
  explicit FuseDrive(DriveFormat format, const std::string& options = "",
                     std::size_t image_bytes = 0);
  ~FuseDrive();
  FuseDrive(const FuseDrive&) = delete;
  FuseDrive& operator=(const FuseDrive&) = delete;

  // The drive's top folder.
  const std::filesystem::path& root() const { return mount_point_; }
  std::filesystem::path operator/(const std::string& relative) const {
    return mount_point_ / relative;
  }
  // As `umount -l` does: the drive leaves its mount point at once and lives
  // on for the files and folders still open on it.
  void unmount_lazily();

 private:
  TempDir dir_;
  std::filesystem::path image_;
  std::filesystem::path mount_point_;
  bool mounted_ = false;
};

}  // namespace orvale_test

// Skips the test, with the reason, where no drive of the format can be mounted.
#define ORVALE_SKIP_WITHOUT_DRIVE(format)                                       \
  do {                                                                          \
    if (auto why = ::orvale_test::FuseDrive::unavailable(format))               \
      GTEST_SKIP() << ::orvale_test::drive_format_name(format) << ": " << *why; \
  } while (0)
