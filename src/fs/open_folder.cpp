/*
 * Holds a folder open by descriptor and does its reads, writes, renames and removals relative to
 * it with the *at calls, so each acts inside the folder that was opened even after its path
 * changes. path_ serves only for messages and for checking that the folder still sits at that
 * path. make_and_open walks a relative path part by part, opening or making each step under the
 * one before. still_on_its_drive turns still_at_its_path and drive_still_at into one of three
 * Portuguese messages: the folder could not be read, it was moved on the same drive, or its drive
 * is gone.
 */
#include "fs/open_folder.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>

#include "fs/file_io.h"
#include "fs/folder_entries.h"
#include "fs/look_up.h"
#include "fs/unique_fd.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::fs {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// One folder below `parent`, opened; made first when it is missing. Opened
// before it is made: a drive refusing all writes still opens what it has.
Result<UniqueFd> make_and_open_one(int parent, const std::string& name) {
  UniqueFd fd(::openat(parent, name.c_str(), kFolderFlags));
  if (fd.get() >= 0) return fd;
  if (errno != ENOENT) return AppError::from_errno(errno);
  // EEXIST counts as success, since another process may make the folder between openat and
  // mkdirat; the second openat then decides.
  if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST)
    return AppError::from_errno(errno);
  fd = UniqueFd(::openat(parent, name.c_str(), kFolderFlags));
  if (fd.get() < 0) return AppError::from_errno(errno);
  return fd;
}

}  // namespace

Result<OpenFolder> OpenFolder::open(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), kFolderFlags));
  if (fd.get() < 0) return AppError::from_errno(errno);
  return OpenFolder(std::move(fd), path);
}

Result<OpenFolder> OpenFolder::make_and_open(const std::filesystem::path& relative) const {
  UniqueFd current;
  // Iterating a path yields its parts; an empty part (from a trailing slash) and '.' are skipped,
  // so 'a/./b/' opens or makes a under the held folder, then b under a.
  for (const auto& part : relative) {
    if (part.empty() || part == ".") continue;
    // current holds only the last step; each parent's descriptor is replaced only after its child
    // is open.
    const int parent = current.get() >= 0 ? current.get() : fd();
    ORVALE_ASSIGN(UniqueFd next, make_and_open_one(parent, part.native()));
    current = std::move(next);
  }
  if (current.get() < 0) {
    // With no step to open, a duplicate of the held descriptor is made, so the new OpenFolder has
    // a descriptor of its own.
    current = UniqueFd(::fcntl(fd(), F_DUPFD_CLOEXEC, 0));
    if (current.get() < 0) return AppError::from_errno(errno);
  }
  return OpenFolder(std::move(current), path_ / relative);
}

Result<std::optional<struct stat>> OpenFolder::status(const std::filesystem::path& relative) const {
  struct stat st {};
  // Links are followed; only ENOENT means the name is not there, so ENOTDIR and any other errno
  // are errors.
  if (::fstatat(fd(), relative.c_str(), &st, 0) == 0) return std::optional<struct stat>(st);
  if (errno == ENOENT) return std::optional<struct stat>();
  return AppError::from_errno(errno);
}

Result<std::string> OpenFolder::read(const std::filesystem::path& relative) const {
  ORVALE_ASSIGN(const UniqueFd file, open_to_read(fd(), relative));
  return read_all(file.get());
}

Result<void> OpenFolder::write(const std::filesystem::path& relative,
                               std::string_view bytes) const {
  UniqueFd file(::openat(fd(), relative.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) return AppError::from_errno(errno);
  ORVALE_TRY(write_all(file.get(), bytes));
  // The descriptor is closed by hand so that close's error, which may report a failed write, is
  // returned.
  if (::close(file.release()) != 0) return AppError::from_errno(errno);
  return {};
}

Result<void> OpenFolder::rename(const std::filesystem::path& from,
                                const std::filesystem::path& to) const {
  if (::renameat(fd(), from.c_str(), fd(), to.c_str()) != 0) return AppError::from_errno(errno);
  return {};
}

Result<void> OpenFolder::remove(const std::filesystem::path& relative) const {
  // A name already gone counts as removed; flags 0 removes non-folders only.
  if (::unlinkat(fd(), relative.c_str(), 0) != 0 && errno != ENOENT)
    return AppError::from_errno(errno);
  return {};
}

Result<bool> OpenFolder::still_at_its_path() const {
  const LookUp held = look_up_fd(fd(), path_);
  if (held.failed()) return held.cause();
  const LookUp named = look_up(path_);
  if (named.failed()) return named.cause();
  // The same device and inode mean the path still leads to the very folder held open; an absent
  // name means it no longer does.
  return !named.absent() && held.status().st_dev == named.status().st_dev &&
         held.status().st_ino == named.status().st_ino;
}

}  // namespace orvale_app_lib::fs

namespace orvale_app_lib::fs {

Result<std::vector<bool>> OpenFolder::lists(const std::vector<std::string>& names) const {
  // A fresh descriptor of '.' is listed because FolderEntries reads from the current place, and
  // the held descriptor's place is left as it was.
  const UniqueFd listing(::openat(fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.get() < 0) return AppError::from_errno(errno);
  std::vector<bool> found(names.size(), false);
  // A listing broken off midway, by "not found" too, answers nothing about the names.
  FolderEntries entries(listing.get());
  while (const struct dirent64* entry = entries.next()) {
    // Each entry is compared with every name, so a name given twice is marked at both indexes.
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == entry->d_name) found[i] = true;
  }
  if (entries.error() != 0) return AppError::from_errno(entries.error());
  return found;
}

namespace {

// Whether the drive the folder is on is still mounted where it was: the
// nearest step of its path that is there lies on the same drive. A drive
// unmounted leaves its path to the disk beneath (or to nothing).
bool drive_still_at(const std::filesystem::path& path, dev_t drive) {
  // Walks up from the folder's path until a step exists, which must then be a folder on the held
  // device: '/media/x/Music' gone while '/media/x' stays on that device means a rename; '/media/x'
  // now on the root disk means the drive left.
  for (std::filesystem::path step = path;; step = step.parent_path()) {
    const LookUp found = look_up(step);
    if (found.failed()) return false;
    if (!found.absent()) return found.is(Kind::folder) && found.status().st_dev == drive;
    // At the root, or once a relative path has become empty, there is nowhere further up.
    if (!step.has_relative_path()) return false;
  }
}

}  // namespace

Result<void> OpenFolder::still_on_its_drive(std::string_view folder_words,
                                            std::string_view work_words) const {
  const auto same = still_at_its_path();
  // The check itself failed, so the message carries the system's cause.
  if (!same) {
    return AppError(std::string(folder_words) + " '" + text::utf8_lossy(path_.native()) +
                    "' não pôde ser lida na unidade em que " + std::string(work_words) +
                    " começou: " + same.error().message + ".");
  }
  if (*same) return {};
  // A held folder whose drive is still mounted on its path was moved; anything else, a failed
  // look-up included, is read as the drive being gone.
  const LookUp held = look_up_fd(fd(), path_);
  if (held.is(Kind::folder) && drive_still_at(path_, held.status().st_dev))
    return AppError(std::string(folder_words) + " '" + text::utf8_lossy(path_.native()) +
                    "' foi renomeada, movida ou apagada depois que " + std::string(work_words) +
                    " começou.");
  return AppError(std::string(folder_words) + " '" + text::utf8_lossy(path_.native()) +
                  "' não está mais na unidade em que " + std::string(work_words) +
                  " começou; a unidade pode ter sido desconectada.");
}

}  // namespace orvale_app_lib::fs
