#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orvale_test {

// A folder tree served through a small FUSE file system of the tests' own,
// readable and writable, in which the calls of a table answer an error (or
// lie about what they did) as on a failing, full or pulled drive. The table
// can change between two steps of a test. The drive is mounted in the test
// process's own mount namespace (see fuse_drive.h).
class FaultDrive {
 public:
  enum class At {
    open,         // a folder cannot be opened
    list,         // a folder's listing gives one entry, then the error
    look_up,      // the path's own entry (stat) answers the error; its parent lists it
    create,       // a new file cannot be made
    create_lie,   // a new file is made, then its create answers the error
    open_file,    // an existing file cannot be opened
    read,         // reading the file answers the error
    write,        // writing the file answers the error, nothing written
    short_write,  // each write writes half its bytes and answers that (err unused)
    lost_write,   // each write answers every byte and writes none (err unused)
    truncate,     // truncating the file answers the error
    fsync,        // fsync of the file or folder answers the error
    flush,        // closing the file answers the error (its data is kept)
    rename,       // renaming the path (the source) answers the error, nothing renamed
    rename_lie,   // renaming the path is done, then answers the error
    unlink,       // removing the file answers the error
    mkdir,        // making the folder answers the error
    rmdir,        // removing the folder answers the error
    statfs,       // the file system's figures, asked through the path, answer the error
    detach,       // the first call on the path unmounts the drive lazily (as `umount -l`),
                  // then is served; err unused
    // Opening the file, or reading it, answers nothing until the table no
    // longer names it, as a share whose server went away; err unused.
    hang_open,
    hang_read,
  };
  struct Fault {
    At at;
    // Below the drive's top, "Music/House"; a pattern as fnmatch takes it, where
    // `*` spans folders too ("Serato/Subcrates/*.crate", "*/.Trash-*/info/*").
    std::string path;
    int err;
    // 0: every matching call; N: only the first N matching calls after fail().
    int times = 0;
    // The first `after` matching calls are served before any fails: the
    // fault lands on a chosen call.
    int after = 0;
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

  // From now on these faults, and only these, answer (their counts start anew).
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
