/*
 * Finds the folder entry a case-insensitive drive would match to a name: it compares case-folded
 * UTF-8 entry names, returning an exact match at once and otherwise the single folded match.
 */
#include "download/finishing/listed_spelling.h"

#include <dirent.h>
#include <fcntl.h>
#include <unicode/unistr.h>

#include "fs/folder_entries.h"
#include "fs/unique_fd.h"

namespace orvale_app_lib::download {

namespace {

icu::UnicodeString folded(const std::string& utf8) {
  return icu::UnicodeString::fromUTF8(
             icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
      .foldCase();
}

}  // namespace

std::optional<std::string> listed_spelling(const std::filesystem::path& folder,
                                           const std::string& name) {
  const fs::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  const icu::UnicodeString wanted = folded(name);
  std::optional<std::string> other;
  bool several = false;
  fs::FolderEntries entries(fd.get());
  while (const struct dirent64* entry = entries.next()) {
    const std::string listed = entry->d_name;
    // An exact spelling wins even if other entries fold to the same text.
    if (listed == name) return listed;
    if (folded(listed) != wanted) continue;
    several = several || other.has_value();
    other = listed;
  }
  // Two folded matches or a listing cut short by an error leave the answer unknown.
  if (entries.error() != 0 || several) return std::nullopt;
  return other;
}

}  // namespace orvale_app_lib::download
