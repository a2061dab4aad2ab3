#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "fs/unique_fd.h"

namespace orvale_app_lib::fs {

// A folder held open by its descriptor. What is made, read, renamed and
// removed through it stays in that folder even when its path comes to lead
// elsewhere: a drive pulled or lazily unmounted leaves the path on the disk
// beneath, where nothing must be written. Names given to it are relative to it.
class OpenFolder {
 public:
  // Opens the folder at the path, following links on the way.
  static Result<OpenFolder> open(const std::filesystem::path& path);

  // The folder below this one, made first (with each missing folder on the
  // way) when it is not there.
  Result<OpenFolder> make_and_open(const std::filesystem::path& relative) const;

  // The file's metadata, following a link; nothing when there is none.
  Result<std::optional<struct stat>> status(const std::filesystem::path& relative) const;
  Result<std::string> read(const std::filesystem::path& relative) const;
  // Creates or empties the file and writes the bytes.
  Result<void> write(const std::filesystem::path& relative, std::string_view bytes) const;
  // Renames within this folder, replacing what `to` names.
  Result<void> rename(const std::filesystem::path& from, const std::filesystem::path& to) const;
  // Removes a file; one already gone is no error.
  Result<void> remove(const std::filesystem::path& relative) const;

  // Which of the names its listing holds, read from the drive: after a call
  // that failed, the system's cache of names may still say otherwise.
  Result<std::vector<bool>> lists(const std::vector<std::string>& names) const;

  // Whether the path it was opened at still leads to this very folder; a
  // look-up of either that failed is the error, which tells neither.
  Result<bool> still_at_its_path() const;
  // Nothing while it is; else, when its drive is still where it was, the
  // error of a folder renamed, moved or removed: "{folder_words} '{path}' foi
  // renomeada, movida ou apagada depois que {work_words} começou."; else the
  // error of a folder whose drive was pulled or unmounted: "{folder_words}
  // '{path}' não está mais na unidade em que {work_words} começou; …"; or of
  // one that could not be looked up: "{folder_words} '{path}' não pôde ser
  // lida na unidade em que {work_words} começou: <causa>.".
  Result<void> still_on_its_drive(std::string_view folder_words, std::string_view work_words) const;

  int fd() const { return fd_.get(); }
  // The path it was opened at, for messages and for flushing.
  const std::filesystem::path& path() const { return path_; }

 private:
  OpenFolder(UniqueFd fd, std::filesystem::path path)
      : fd_(std::move(fd)), path_(std::move(path)) {}

  UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace orvale_app_lib::fs
