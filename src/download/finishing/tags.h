#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "error/result.h"

namespace orvale_app_lib::download {

// Sets the ID3v2 title, and the artist when one is given and not blank; the
// file's other tags stay. The file is read back afterwards: the tag must say
// what was set and the audio must be the same bytes as before, or the write
// failed, whatever the tag library answered.
Result<void> write_tags(const std::filesystem::path& mp3_path,
                        const std::optional<std::string>& artist, const std::string& title);
// The same through a descriptor open for reading and writing.
Result<void> write_tags(int fd, const std::optional<std::string>& artist, const std::string& title);

}  // namespace orvale_app_lib::download
