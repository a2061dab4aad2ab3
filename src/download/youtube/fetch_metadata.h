#pragma once

#include <string>

#include "download/youtube/video_metadata.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::download::youtube {

// Runs the companion yt-dlp to completion on one link or search expression
// and reads the chosen audio stream's metadata. No time limit.
Result<VideoMetadata> fetch_metadata(const shell::AppHandle& app, const std::string& query);

}  // namespace orvale_app_lib::download::youtube
