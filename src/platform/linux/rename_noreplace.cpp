#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "fs/look_up.h"
#include "fs/other_spelling.h"
#include "fs/temporary_file.h"
#include "platform/rename.h"

namespace orvale_app_lib::platform {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// A rename that changes only letter case on a drive that ignores it: in place
// where the file system takes it, else through a temporary name (FAT refuses
// it for folders, and a rename onto the same file may change nothing).
std::error_code respell(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::filesystem::path step) {
  const std::string name = to.filename().native();
  if (::rename(from.c_str(), to.c_str()) == 0) {
    const fs::Found listed = fs::find_listed(to.parent_path(), name);
    if (listed.error != 0) return {listed.error, std::generic_category()};
    if (listed.yes) return {};
  }
  if (step.empty()) step = fs::temporary_beside(to);
  if (::rename(from.c_str(), step.c_str()) != 0) return last_error();
  if (::rename(step.c_str(), to.c_str()) != 0) {
    const std::error_code failed = last_error();
    (void)::rename(step.c_str(), from.c_str());
    return failed;
  }
  return {};
}

}  // namespace

std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to,
                                  const std::filesystem::path& step) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  // EINVAL also answers a folder moved below itself; the plain rename then
  // reports that again.
  if (err != EINVAL && err != ENOSYS && err != EEXIST) return {err, std::generic_category()};
  // Without the flag, a plain rename replaces: only a name seen absent is free.
  const fs::LookUp there = fs::look_up(to, fs::Links::keep);
  if (there.failed()) return {there.error(), std::generic_category()};
  if (err == EEXIST || !there.absent()) {
    // The name found may be the source itself under another spelling: no clash.
    const fs::Found respelled = fs::find_other_spelling(from, to);
    if (respelled.error != 0) return {respelled.error, std::generic_category()};
    if (respelled.yes) return respell(from, to, step);
    return {EEXIST, std::generic_category()};
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return last_error();
}

}  // namespace orvale_app_lib::platform
