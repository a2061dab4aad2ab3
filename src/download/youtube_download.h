#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "download/download_progress.h"
#include "download/finishing/length_limit.h"
#include "download/youtube/ytdlp_limits.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::download {

struct YoutubeDownloadResult {
  std::string file_path;
  std::string title;
  std::optional<std::string> artist;
  std::uint32_t mp3_bitrate_kbps;
};

// The whole download of one YouTube link: metadata, the audio stream into a
// temporary folder of its own, and the tagged MP3 in `destination_folder`.
// Sends its stages to `sink` on the calling thread. The temporary folder is
// gone on every way out. Audio that plays far longer than the video's
// announced duration (by `margin`) is refused; that duration also bounds how
// long yt-dlp may take to download it.
Result<YoutubeDownloadResult> download_youtube_as_mp3(const shell::AppHandle& app,
                                                      const std::string& url,
                                                      const std::string& destination_folder,
                                                      const DownloadProgressSink& sink,
                                                      const LengthMargin& margin = {},
                                                      const youtube::YtDlpLimits& limits = {});

}  // namespace orvale_app_lib::download
