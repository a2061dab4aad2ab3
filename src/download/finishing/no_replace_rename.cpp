#include "download/finishing/no_replace_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "download/finishing/partial_file_record.h"
#include "fs/look_up.h"

namespace orvale_app_lib::download {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// The file system (not the arguments) cannot do what was asked.
bool unsupported(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EPERM || err == EMLINK;
}

}  // namespace

std::error_code rename_onto_placeholder(int folder, const std::filesystem::path& from,
                                        const std::filesystem::path& to,
                                        const PlaceholderNote& note) {
  const int fd = ::openat(folder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  const fs::LookUp made = fs::look_up_fd(fd, to);
  // Noted while it stands under the final name: a run killed meanwhile, or a
  // drive that will not let it go, leaves an empty file there otherwise.
  std::optional<PartialFileRecord> noted;
  if (made.is(fs::Kind::file) && !note.records.empty())
    noted = PartialFileRecord::make(note.records, note.folder_path / to, made.status(),
                                    PartialFileRecord::Contents::empty);
  // Closed before the rename: a FUSE driver hides a file still open that a
  // rename replaces under a name of its own instead of removing it.
  ::close(fd);
  if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) {
    const std::error_code failed = last_error();
    // Only the placeholder goes, still the empty file made here: a rename that
    // was done and then answered an error has put the finished file there.
    const fs::LookUp now = fs::look_up_at(folder, to, fs::Links::keep);
    const bool placeholder = made.is(fs::Kind::file) && now.is(fs::Kind::file) &&
                             now.status().st_dev == made.status().st_dev &&
                             now.status().st_ino == made.status().st_ino &&
                             now.status().st_size == 0;
    if (placeholder && ::unlinkat(folder, to.c_str(), 0) != 0 && errno != ENOENT && noted)
      noted->leave();
    // Looked up in vain, it may still be there: the note stays for the sweep.
    if (now.failed() && noted) noted->leave();
    return failed;
  }
  return {};
}

std::error_code rename_by_link(int folder, const std::filesystem::path& from,
                               const std::filesystem::path& to, const PlaceholderNote& note) {
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) {
    if (unsupported(errno)) return rename_onto_placeholder(folder, from, to, note);
    return last_error();
  }
  // The file is in place; a stray second name for it is the worst case here.
  ::unlinkat(folder, from.c_str(), 0);
  return {};
}

std::error_code rename_no_replace(int folder, const std::filesystem::path& from,
                                  const std::filesystem::path& to, const PlaceholderNote& note) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (unsupported(errno)) return rename_by_link(folder, from, to, note);
  return last_error();
}

std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  return rename_no_replace(AT_FDCWD, from, to);
}

std::error_code rename_by_link(const std::filesystem::path& from, const std::filesystem::path& to) {
  return rename_by_link(AT_FDCWD, from, to);
}

std::error_code rename_onto_placeholder(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
  return rename_onto_placeholder(AT_FDCWD, from, to);
}

}  // namespace orvale_app_lib::download
