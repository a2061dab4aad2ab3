#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvale_app_lib::download {

// How the folder's listing spells the entry that takes `name`: `name` itself
// when listed so, else the one entry that differs from it in letter case
// alone, as a drive that ignores letter case (exFAT, FAT) matches it.
// Nothing when the listing holds neither or cannot be read whole.
std::optional<std::string> listed_spelling(const std::filesystem::path& folder,
                                           const std::string& name);

}  // namespace orvale_app_lib::download
