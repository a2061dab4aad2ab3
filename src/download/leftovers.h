#pragma once

#include <filesystem>

namespace orvale_app_lib::download {

// What runs of the program that ended abnormally left behind: the temporary
// MP3 files its notes in `records_folder` name (only while the very file is
// still there) and its own temporary folders in `temp_folder`, by their exact
// names and owned by this user. Nothing of a process still running is
// touched, and no link is followed. Failures are ignored.
void remove_leftovers(const std::filesystem::path& records_folder,
                      const std::filesystem::path& temp_folder);

}  // namespace orvale_app_lib::download
