#pragma once

#include <string>

#include "download/youtube/video_metadata.h"
#include "download/youtube/ytdlp_limits.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::download::youtube {

// Runs the companion yt-dlp to completion on one link or search expression
// and reads the chosen audio stream's metadata. A yt-dlp that goes silent
// or answers past the bound is ended.
Result<VideoMetadata> fetch_metadata(const shell::AppHandle& app, const std::string& query,
                                     const YtDlpLimits& limits = {});

}  // namespace orvale_app_lib::download::youtube
