#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "duplicates/duplicate_records.h"

namespace orvale_app_lib::duplicates {

// A suffix test on the lower-cased last path component: ".mp3", ".wav",
// ".ogg", ".aif", ".aac" or ".alac"; an AppleDouble companion ("._name.mp3") is none.
bool is_audio_file(std::string_view path);

// Appends the audio files below `folder`, depth first in listing order, and
// reports one "discovering" step per file appended. Links to folders are
// followed; a link back into a folder on the current way down is not.
// Folders that cannot be listed contribute nothing; answers how many of them
// are there but could not be read (a folder that is gone is not counted).
std::size_t collect_audio_files_into(const std::string& folder, std::vector<std::string>& files,
                                     const ScanProgress& progress);

// The last path component of a path text (empty when there is none).
std::string_view last_component(std::string_view path);

}  // namespace orvale_app_lib::duplicates
