#pragma once

#include <optional>
#include <string>

namespace orvale_app_lib::download {

// "<artist> - <title>.mp3", "Artista desconhecido" standing in for a missing
// or blank artist; never blank.
std::string build_file_name(const std::optional<std::string>& artist, const std::string& title);

// Replaces / \ : * ? " < > | by '_'; nothing else is touched.
std::string sanitize_file_name(const std::string& text);

}  // namespace orvale_app_lib::download
