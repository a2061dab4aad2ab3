#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvale_app_lib::download::slskd {

// The last part of a remote name, after its last "/" or "\".
std::string_view remote_base_name(std::string_view remote_filename);

// Searches the tree below `folder` for a plain file named exactly like the
// remote file's base name (or as slskd renames it when that name is taken:
// "<stem>_<digits><extension>") and modified at `earliest` or later; answers
// the newest (the first met among equals), or nothing. Links below `folder`
// are never followed, nor taken as the file.
std::optional<std::filesystem::path> locate_completed_file(
    const std::filesystem::path& folder, std::string_view remote_filename,
    std::filesystem::file_time_type earliest);

}  // namespace orvale_app_lib::download::slskd
