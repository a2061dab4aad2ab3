#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/rename.h"

namespace orvale_app_lib::platform {

std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  // EINVAL also answers a folder moved below itself; the plain rename then
  // reports that again.
  if (err != EINVAL && err != ENOSYS) return {err, std::generic_category()};
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return {EEXIST, std::generic_category()};
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return {errno, std::generic_category()};
}

}  // namespace orvale_app_lib::platform
