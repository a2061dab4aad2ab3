#pragma once

#include <string>
#include <vector>

namespace orvale_app_lib::download::youtube {

// The best audio-only stream in an m4a container, else the best audio-only
// AAC stream.
inline constexpr const char* kAudioFormat = "bestaudio[ext=m4a]/bestaudio[acodec^=mp4a]";

// yt-dlp's arguments for reading one video's metadata as one JSON line.
std::vector<std::string> metadata_arguments(const std::string& query);

// yt-dlp's arguments for downloading that stream to `output`, one progress
// line at a time. `output` is yt-dlp's output template, passed unchanged.
std::vector<std::string> download_arguments(const std::string& output, const std::string& query);

}  // namespace orvale_app_lib::download::youtube
