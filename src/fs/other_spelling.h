#pragma once

#include <filesystem>
#include <string_view>

#include "error/result.h"

namespace orvale_app_lib::fs {

// A yes or no, or the errno of the look-up or listing that kept it from
// being known, for callers that answer in errno.
struct Found {
  int error = 0;
  bool yes = false;
  // What could not be read, and whether it was a folder's listing.
  std::filesystem::path where;
  bool listing = false;

  // The answer, or "Não foi possível ler [a pasta ]'<where>': <causa>.".
  Result<bool> or_error() const;
};

// Whether the folder holds an entry of exactly this name. A file system that
// ignores letter case finds "ZOUK" by any spelling; its listing has only one.
// A folder that cannot be opened, or listed to its end, answers the error.
Result<bool> folder_lists(const std::filesystem::path& folder, std::string_view name);
Found find_listed(const std::filesystem::path& folder, std::string_view name);

// Whether `to` is only another spelling of `from` itself in the same folder,
// as a drive that ignores letter case answers (exFAT, FAT, APFS, HFS+): both
// are found, yet the folder lists no entry spelled as `to`. Inode numbers
// cannot tell: FUSE drives number each spelling apart. A look-up or listing
// that failed is the error, never a "no".
Result<bool> is_other_spelling_of(const std::filesystem::path& from,
                                  const std::filesystem::path& to);
Found find_other_spelling(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace orvale_app_lib::fs
