#pragma once

#include <filesystem>
#include <string_view>

namespace orvale_app_lib::fs {

// Whether the folder holds an entry of exactly this name. A file system that
// ignores letter case finds "ZOUK" by any spelling; its listing has only one.
bool folder_lists(const std::filesystem::path& folder, std::string_view name);

// Whether `to` is only another spelling of `from` itself in the same folder,
// as a drive that ignores letter case answers (exFAT, FAT, APFS, HFS+): both
// are found, yet the folder lists no entry spelled as `to`. Inode numbers
// cannot tell: FUSE drives number each spelling apart.
bool is_other_spelling_of(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace orvale_app_lib::fs
