#include "download/finishing/no_replace_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace orvale_app_lib::download {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// The file system (not the arguments) cannot do what was asked.
bool unsupported(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EPERM || err == EMLINK;
}

}  // namespace

std::error_code rename_onto_placeholder(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  ::close(fd);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const std::error_code failed = last_error();
    ::unlink(to.c_str());
    return failed;
  }
  return {};
}

std::error_code rename_by_link(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (unsupported(errno)) return rename_onto_placeholder(from, to);
    return last_error();
  }
  // The file is in place; a stray second name for it is the worst case here.
  ::unlink(from.c_str());
  return {};
}

std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (unsupported(errno)) return rename_by_link(from, to);
  return last_error();
}

}  // namespace orvale_app_lib::download
