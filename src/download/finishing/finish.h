#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "error/result.h"

namespace orvale_app_lib::download {

// Decodes any audio file and writes it, encoded at the given bit rate and
// tagged, under a free "<artist> - <title>.mp3" in the destination folder.
// Blocking; answers the finished file's path.
Result<std::filesystem::path> convert_to_mp3(const std::filesystem::path& source,
                                             const std::filesystem::path& destination_folder,
                                             const std::optional<std::string>& artist,
                                             const std::string& title, std::uint32_t bitrate_kbps);

// For a file fetched from Soulseek: an .mp3 is copied as it is (its other tags
// kept), anything else is decoded and encoded at 320 kbps. Blocking.
Result<std::filesystem::path> finalize_downloaded_audio(
    const std::filesystem::path& downloaded, const std::filesystem::path& destination_folder,
    const std::optional<std::string>& artist, const std::string& title);

}  // namespace orvale_app_lib::download
