#pragma once

#include <filesystem>
#include <system_error>

namespace orvale_app_lib::download {

// Where a placeholder is noted: in the folder of notes `records` (not at all
// when empty), under its name joined to `folder_path`, the path of the folder.
struct PlaceholderNote {
  std::filesystem::path records;
  std::filesystem::path folder_path;
};

// Moves `from` to `to` only when nothing is at `to`; otherwise answers
// std::errc::file_exists and leaves both alone. Uses the kernel's no-replace
// rename, and where the file system lacks it a hard link, and where that
// lacks too an exclusively created placeholder that the rename replaces.
// Relative names are taken inside the folder open as `folder` (AT_FDCWD: the
// working folder). A placeholder is noted while it stands, and one the drive
// would not let go keeps its note, so that a later sweep removes it while it
// is still empty.
std::error_code rename_no_replace(int folder, const std::filesystem::path& from,
                                  const std::filesystem::path& to,
                                  const PlaceholderNote& note = {});
std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

// The two fallbacks on their own.
std::error_code rename_by_link(int folder, const std::filesystem::path& from,
                               const std::filesystem::path& to, const PlaceholderNote& note = {});
std::error_code rename_by_link(const std::filesystem::path& from, const std::filesystem::path& to);
std::error_code rename_onto_placeholder(int folder, const std::filesystem::path& from,
                                        const std::filesystem::path& to,
                                        const PlaceholderNote& note = {});
std::error_code rename_onto_placeholder(const std::filesystem::path& from,
                                        const std::filesystem::path& to);

}  // namespace orvale_app_lib::download
