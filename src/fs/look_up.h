#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.h"

namespace orvale_app_lib::fs {

// What a name stands for, once looked up.
enum class Kind {
  absent,       // nothing of that name (ENOENT, or a path step that is no folder)
  file,         // a regular file
  folder,       // a folder
  link,         // a symbolic link, when links are not followed
  broken_link,  // a link whose target is gone or loops: there, but leads nowhere
  other,        // a FIFO, socket or device
};

// The one answer to "is it there, and what is it?": there (with what it is),
// absent, or failed with the errno that kept it from being known. A failure
// is never absence: only ENOENT and ENOTDIR say a name is not there.
class LookUp {
 public:
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }
  // Only when not failed.
  Kind kind() const { return kind_; }
  bool absent() const { return !failed() && kind_ == Kind::absent; }
  bool is(Kind kind) const { return !failed() && kind_ == kind; }
  // What the system answered for the name (the link's own when not followed
  // or broken); only for a name that is there.
  const struct stat& status() const { return status_; }

  // The answer, or the failure as "Não foi possível ler '<path>': <causa>.".
  Result<LookUp> or_error() const;
  // The failure's cause alone, for callers that word what failed themselves.
  AppError cause() const;

  const std::filesystem::path& path() const { return path_; }

  static LookUp of(std::filesystem::path path, int error, Kind kind, const struct stat& status);

 private:
  std::filesystem::path path_;
  int error_ = 0;
  Kind kind_ = Kind::absent;
  struct stat status_ {};
};

enum class Links { follow, keep };

// The path as the system resolves it; a link followed to nothing is a
// broken link, not absent. An empty path is absent.
LookUp look_up(const std::filesystem::path& path, Links links = Links::follow);
// A name relative to a folder held open; an empty name is the folder itself.
LookUp look_up_at(int folder_fd, const std::filesystem::path& relative,
                  Links links = Links::follow);
// What the open descriptor is.
LookUp look_up_fd(int fd, const std::filesystem::path& path_for_messages);

// "Não foi possível ler '<path>': <causa>." for an errno met reading the path.
AppError unreadable(const std::filesystem::path& path, int error);

}  // namespace orvale_app_lib::fs
