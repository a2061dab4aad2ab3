#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "error/result.h"

namespace orvale_app_lib::download {

// Sets the ID3v2 title, and the artist when one is given and not blank; the
// file's other tags stay.
Result<void> write_tags(const std::filesystem::path& mp3_path,
                        const std::optional<std::string>& artist, const std::string& title);

}  // namespace orvale_app_lib::download
