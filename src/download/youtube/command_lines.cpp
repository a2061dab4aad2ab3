/*
 * Builds yt-dlp's argument lists. Both refuse playlists and pick the same audio format; one only
 * prints JSON, the other writes the file with line-by-line progress.
 */
#include "download/youtube/command_lines.h"

namespace orvale_app_lib::download::youtube {

std::vector<std::string> metadata_arguments(const std::string& query) {
  return {"--no-playlist", "--skip-download", "-f", kAudioFormat, "--dump-json", query};
}

std::vector<std::string> download_arguments(const std::string& output, const std::string& query) {
  return {"--no-playlist", "--newline", "-f", kAudioFormat, "-o", output, query};
}

}  // namespace orvale_app_lib::download::youtube
