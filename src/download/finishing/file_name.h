#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orvale_app_lib::download {

// "<artist> - <title>.mp3", "Artista desconhecido" standing in for a missing
// or blank artist.
std::string build_file_name(const std::optional<std::string>& artist, const std::string& title);

// Replaces / \ : * ? " < > | by '_'; nothing else is touched.
std::string sanitize_file_name(const std::string& text);

// folder/name when nothing is there, else the first free "stem (n).ext", n = 2, 3, …
std::filesystem::path unique_destination_path(const std::filesystem::path& folder,
                                              const std::string& file_name);

// "<stem>.part.mp3" beside the final file.
std::filesystem::path temporary_path_for(const std::filesystem::path& final_path);

}  // namespace orvale_app_lib::download
