#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A drive mounted at a place of the test's choosing (/media/DJDRIVE,
// /mnt/DJDRIVE, …) in a mount namespace of the test process's own, so that
// nothing of it is seen outside and it goes with the process. The drive is a
// ramfs, which the desktop counts as a drive, not one of the system's own.
// Make it before the test starts any thread: only later threads see it.
namespace orvale_test {

class PrivateDrive {
 public:
  // Nothing, with the reason in `why`, where the process may not mount (not
  // root, no mount namespaces).
  static std::optional<PrivateDrive> mount_at(const std::filesystem::path& where,
                                              std::string& why) {
    if (!in_own_namespace(why)) return std::nullopt;
    // A memory folder over the first folder of the place keeps the real
    // one as it is; the drive's mount point is made inside it.
    const std::filesystem::path first = *std::next(where.begin());
    const std::filesystem::path over = std::filesystem::path("/") / first;
    std::error_code ec;
    auto& covered = covered_folders();
    if (std::find(covered.begin(), covered.end(), over) == covered.end()) {
      if (!std::filesystem::is_directory(over, ec)) {
        why = "no folder " + over.string() + " to mount a drive in";
        return std::nullopt;
      }
      if (::mount("tmpfs", over.c_str(), "tmpfs", 0, "mode=0755") != 0) {
        why = "cannot cover " + over.string() + ": " + std::strerror(errno);
        return std::nullopt;
      }
      covered.push_back(over);
    }
    std::filesystem::create_directories(where, ec);
    if (ec || ::mount(where.filename().c_str(), where.c_str(), "ramfs", 0, "mode=0755") != 0) {
      why = "cannot mount a drive at " + where.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    return PrivateDrive(where);
  }

  PrivateDrive(PrivateDrive&& other) noexcept : where_(std::move(other.where_)) {
    other.where_.clear();
  }
  PrivateDrive& operator=(PrivateDrive&&) = delete;
  ~PrivateDrive() {
    if (!where_.empty()) (void)::umount2(where_.c_str(), MNT_DETACH);
  }

  const std::filesystem::path& top() const { return where_; }

 private:
  explicit PrivateDrive(std::filesystem::path where) : where_(std::move(where)) {}

  static bool in_own_namespace(std::string& why) {
    static int made = -1;
    static std::string reason;
    if (made < 0) {
      made = ::unshare(CLONE_NEWNS) == 0 &&
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
      if (!made)
        reason = std::string("needs a private mount namespace (root): ") + std::strerror(errno);
    }
    why = reason;
    return made;
  }

  // The folders this process has covered with a memory folder of its own.
  static std::vector<std::filesystem::path>& covered_folders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
  }

  std::filesystem::path where_;
};

}  // namespace orvale_test
