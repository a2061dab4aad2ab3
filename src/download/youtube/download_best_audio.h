#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "download/youtube/ytdlp_limits.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::download::youtube {

// Receives each percentage exactly as yt-dlp printed it, in line order, on
// the calling thread.
using PercentCallback = std::function<void(double)>;

// Downloads the best m4a/AAC audio-only stream of `query` to `output` with the
// companion yt-dlp. The caller owns the output's folder: nothing is created
// or removed here. Success needs both exit status 0 and a file at `output`.
// yt-dlp and what it started are ended when it goes silent, writes a line
// past the bound, stops advancing, or takes longer in all than audio
// announced to last `length` may take.
Result<void> download_best_audio(const shell::AppHandle& app, const std::string& query,
                                 const std::filesystem::path& output,
                                 const PercentCallback& on_percent,
                                 std::optional<std::chrono::milliseconds> length = std::nullopt,
                                 const YtDlpLimits& limits = {});

}  // namespace orvale_app_lib::download::youtube
