#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace orvale_test {

// A folder shown at a second place for as long as it lives. Only for a
// process in a mount namespace of its own (as FuseDrive's users are).
class BindMount {
 public:
  BindMount(const std::filesystem::path& folder, const std::filesystem::path& at) : at_(at) {
    std::filesystem::create_directories(at);
    if (::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
      throw std::runtime_error("cannot bind " + folder.string() + " at " + at.string() + ": " +
                               std::strerror(errno));
  }
  ~BindMount() { (void)::umount2(at_.c_str(), MNT_DETACH); }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

 private:
  std::filesystem::path at_;
};

}  // namespace orvale_test
