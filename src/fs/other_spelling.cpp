#include "fs/other_spelling.h"

#include <dirent.h>
#include <sys/stat.h>

namespace orvale_app_lib::fs {

bool folder_lists(const std::filesystem::path& folder, std::string_view name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir))
    if (name == entry->d_name) {
      found = true;
      break;
    }
  ::closedir(dir);
  return found;
}

bool is_other_spelling_of(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::filesystem::path folder = from.parent_path();
  if (to.parent_path() != folder || from.filename() == to.filename()) return false;
  struct stat source, target;
  if (::lstat(from.c_str(), &source) != 0 || ::lstat(to.c_str(), &target) != 0) return false;
  if (source.st_dev != target.st_dev || (source.st_mode & S_IFMT) != (target.st_mode & S_IFMT))
    return false;
  return !folder_lists(folder, to.filename().native()) &&
         folder_lists(folder, from.filename().native());
}

}  // namespace orvale_app_lib::fs
