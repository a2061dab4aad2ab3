#include "fs/drive_system_folder.h"

#include <algorithm>
#include <array>

namespace orvale_app_lib::fs {

namespace {

// "lost+found": where an ext file system's check puts what it recovers,
// readable by root only, at the top of every such drive.
constexpr std::array<std::string_view, 9> kSystemFolders = {".Trash",
                                                            ".Trashes",
                                                            ".Spotlight-V100",
                                                            ".fseventsd",
                                                            ".TemporaryItems",
                                                            ".DocumentRevisions-V100",
                                                            "System Volume Information",
                                                            "$RECYCLE.BIN",
                                                            "lost+found"};

constexpr std::string_view kUserTrashPrefix = ".Trash-";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The drives these live on ignore letter case, and Windows spells its bin "$Recycle.Bin" too.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

bool is_user_trash(std::string_view name) {
  if (name.size() <= kUserTrashPrefix.size() ||
      !same_ignoring_case(name.substr(0, kUserTrashPrefix.size()), kUserTrashPrefix))
    return false;
  const std::string_view uid = name.substr(kUserTrashPrefix.size());
  return std::all_of(uid.begin(), uid.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool is_drive_system_folder(std::string_view name) {
  for (std::string_view folder : kSystemFolders)
    if (same_ignoring_case(name, folder)) return true;
  return is_user_trash(name);
}

}  // namespace orvale_app_lib::fs
