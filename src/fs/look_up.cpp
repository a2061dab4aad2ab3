/*
 * Answers what a name is through fstatat or fstat, sorting the mode into a Kind. Errors are kept
 * apart from absence: ENOENT and ENOTDIR make a name absent, and any other errno makes a failed
 * LookUp. answer() serves both path and folder-relative look-ups, and look_up_fd asks a descriptor
 * already open. unreadable() words a failure in Portuguese, with the path made valid UTF-8.
 */
#include "fs/look_up.h"

#include <fcntl.h>

#include <cerrno>

#include "error/cause_text.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::fs {

namespace {

Kind kind_of(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return Kind::file;
    case S_IFDIR:
      return Kind::folder;
    case S_IFLNK:
      return Kind::link;
    default:
      return Kind::other;
  }
}

LookUp answer(int folder_fd, const std::filesystem::path& relative,
              const std::filesystem::path& path, Links links) {
  struct stat st {};
  const int flags = links == Links::follow ? 0 : AT_SYMLINK_NOFOLLOW;
  if (::fstatat(folder_fd, relative.c_str(), &st, flags) == 0)
    return LookUp::of(path, 0, kind_of(st.st_mode), st);
  const int err = errno;
  // When links are followed, ENOENT, ENOTDIR or ELOOP may come from the link's target and not from
  // the name itself, so the name is asked again without following.
  if (links == Links::follow && (err == ENOENT || err == ENOTDIR || err == ELOOP)) {
    // The name may be a link that leads nowhere (its target gone, through a
    // file, or round in a loop): there, but broken.
    struct stat own {};
    if (::fstatat(folder_fd, relative.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(own.st_mode)) return LookUp::of(path, 0, Kind::broken_link, own);
      // It came into being between the two calls: ask again once.
      return answer(folder_fd, relative, path, Links::keep);
    }
    // errno now comes from the second fstatat; if the name is absent there too, the first error
    // decides below.
    if (errno != ENOENT && errno != ENOTDIR) return LookUp::of(path, errno, Kind::absent, {});
  }
  if (err == ENOENT || err == ENOTDIR) return LookUp::of(path, 0, Kind::absent, {});
  return LookUp::of(path, err, Kind::absent, {});
}

}  // namespace

LookUp LookUp::of(std::filesystem::path path, int error, Kind kind, const struct stat& status) {
  LookUp found;
  found.path_ = std::move(path);
  found.error_ = error;
  found.kind_ = kind;
  found.status_ = status;
  return found;
}

Result<LookUp> LookUp::or_error() const {
  if (failed()) return unreadable(path_, error_);
  return *this;
}

AppError LookUp::cause() const { return AppError::from_errno(error_); }

LookUp look_up(const std::filesystem::path& path, Links links) {
  // An empty path names nothing, as the system says: never the working folder.
  return answer(AT_FDCWD, path, path, links);
}

LookUp look_up_at(int folder_fd, const std::filesystem::path& relative, Links links) {
  // relative stays the path kept for messages, so an empty name is reported as empty while fstatat
  // is asked for '.'.
  return answer(folder_fd, relative.empty() ? std::filesystem::path(".") : relative, relative,
                links);
}

LookUp look_up_fd(int fd, const std::filesystem::path& path_for_messages) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return LookUp::of(path_for_messages, errno, Kind::absent, {});
  return LookUp::of(path_for_messages, 0, kind_of(st.st_mode), st);
}

AppError unreadable(const std::filesystem::path& path, int error) {
  return AppError("Não foi possível ler '" + text::utf8_lossy(path.native()) +
                  "': " + errno_text(error) + ".");
}

}  // namespace orvale_app_lib::fs
