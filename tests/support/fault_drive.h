#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orvale_test {

// A folder tree served through a small FUSE file system of the tests' own,
// in which the folders of a table answer an error instead of their listing,
// as on a failing or pulled drive. The table can change between two steps of
// a test. The drive is mounted in the test process's own mount namespace
// (see fuse_drive.h).
class FaultDrive {
 public:
  enum class At {
    open,     // the folder cannot be opened
    list,     // the listing gives one entry, then the error
    look_up,  // the folder's own entry answers the error (its parent lists it)
    // A file, not a folder: opening it, or reading it, answers nothing until
    // the table no longer names it, as a share whose server went away.
    hang_open,
    hang_read,
  };
  struct Fault {
    At at;
    std::string folder;  // below the drive's top, "Music/House"
    int err;             // unused by the hanging ones
  };

  // Why no such drive can be mounted here; nothing when one can.
  static std::optional<std::string> unavailable();

  // Mounts the drive, with no fault, over an empty backing folder; throws
  // when it cannot. With `unknown_types` the listings give no entry's type,
  // as some drivers do.
  explicit FaultDrive(bool unknown_types = false);
  ~FaultDrive();
  FaultDrive(const FaultDrive&) = delete;
  FaultDrive& operator=(const FaultDrive&) = delete;

  // Where the test puts the drive's files; the drive shows them as they are.
  const std::filesystem::path& backing() const { return backing_; }
  // The drive's top folder.
  const std::filesystem::path& root() const { return mount_point_; }

  // From now on these folders, and only these, answer their errors.
  void fail(const std::vector<Fault>& faults);

  // Ends the drive's program as pulling the drive ends its driver: every
  // access then answers "not connected".
  void pull();

 private:
  TempDir dir_;
  std::filesystem::path backing_;
  std::filesystem::path mount_point_;
  std::filesystem::path table_;
  pid_t pid_ = -1;
};

}  // namespace orvale_test

// Skips the test, with the reason, where no fault drive can be mounted.
#define ORVALE_SKIP_WITHOUT_FAULT_DRIVE()                                          \
  do {                                                                             \
    if (auto why = ::orvale_test::FaultDrive::unavailable()) GTEST_SKIP() << *why; \
  } while (0)
