#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvale_app_lib::download {

// The longest file name the file systems we write to accept, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;
// What the temporary name adds to the final name's stem.
inline constexpr std::string_view kTemporarySuffix = ".part.mp3";

// "<artist> - <title>.mp3", "Artista desconhecido" standing in for a missing
// or blank artist; never blank, never hidden, and short enough for its
// temporary name. A name too long is shortened in both artist and title, so
// that each keeps a part.
std::string build_file_name(const std::optional<std::string>& artist, const std::string& title);

// Replaces / \ : * ? " < > | by '_', line breaks and tabs by a blank, and
// drops every other control character.
std::string sanitize_file_name(const std::string& text);

// The stem cut between two user-perceived characters (never inside an emoji
// sequence or a letter's accents) so that it and `suffix` fit in a file
// name, without white space at its end.
std::string fit_stem(std::string_view stem, std::string_view suffix);

}  // namespace orvale_app_lib::download
