#include "download/finishing/file_name.h"

#include <string_view>

#include "download/finishing/white_space.h"

namespace orvale_app_lib::download {

std::string build_file_name(const std::optional<std::string>& artist, const std::string& title) {
  std::string artist_part = "Artista desconhecido";
  if (artist && !is_blank(*artist)) artist_part = trim_white_space(*artist);
  const std::string name = sanitize_file_name(artist_part + " - " + title);
  return std::string(trim_white_space(name)) + ".mp3";
}

std::string sanitize_file_name(const std::string& text) {
  constexpr std::string_view kForbidden = "/\\:*?\"<>|";
  std::string out = text;
  for (char& c : out)
    if (kForbidden.find(c) != std::string_view::npos) c = '_';
  return out;
}

}  // namespace orvale_app_lib::download
