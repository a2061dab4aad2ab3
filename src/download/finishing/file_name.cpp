#include "download/finishing/file_name.h"

namespace orvale_app_lib::download {

std::string build_file_name(const std::optional<std::string>& artist, const std::string& title) {
  return (artist ? *artist : std::string("Artista desconhecido")) + " - " + title + ".mp3";
}

std::string sanitize_file_name(const std::string& text) { return text; }

std::filesystem::path unique_destination_path(const std::filesystem::path& folder,
                                              const std::string& file_name) {
  return folder / file_name;
}

std::filesystem::path temporary_path_for(const std::filesystem::path& final_path) {
  return final_path.parent_path() / (final_path.stem().string() + ".part.mp3");
}

}  // namespace orvale_app_lib::download
