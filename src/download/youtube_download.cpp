/*
 * Downloads a YouTube link as an MP3 in the destination folder. It checks the link, opens and
 * holds the folder, reads the metadata, downloads the audio into a new temporary folder, then
 * converts it on the blocking pool at a bit rate planned from the source's abr. The sink hears the
 * phases in order: resolving_info, downloading, converting, done. The announced duration bounds
 * the download's time and also goes to finishing with the margin.
 */
#include "download/youtube_download.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "download/convert_on_blocking_pool.h"
#include "download/plan_mp3_bitrate.h"
#include "download/youtube/download_best_audio.h"
#include "download/youtube/fetch_metadata.h"
#include "download/youtube/youtube_url.h"
#include "download/youtube_quality.h"
#include "download/youtube_temp_folder.h"
#include "fs/open_folder.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::download {

namespace {

std::uint32_t whole_percent(double p) {
  // 42.6 gives 43; values outside 0 to 100 are clamped.
  return static_cast<std::uint32_t>(std::clamp(std::round(p), 0.0, 100.0));
}

}  // namespace

Result<YoutubeDownloadResult> download_youtube_as_mp3(const shell::AppHandle& app,
                                                      const std::string& url,
                                                      const std::string& destination_folder,
                                                      const DownloadProgressSink& sink,
                                                      const LengthMargin& margin,
                                                      const youtube::YtDlpLimits& limits) {
  if (!youtube::is_youtube_url(url)) return AppError(kNotYoutubeLink);
  // Held from here on: a drive lost meanwhile is told from the folder beneath.
  const std::string missing = "Pasta de destino não encontrada: " + destination_folder;
  // An empty path is refused before any open is tried.
  if (destination_folder.empty()) return AppError(missing);
  auto held = fs::OpenFolder::open(destination_folder);
  if (!held) return AppError(missing);

  sink({DownloadPhase::resolving_info, 0, 0});
  ORVALE_ASSIGN(const auto metadata, youtube::fetch_metadata(app, url, limits));

  ORVALE_ASSIGN(const auto folder, make_youtube_temp_folder());
  TempFolderGuard guard(folder);
  const auto audio = folder / "audio.m4a";
  ORVALE_TRY(youtube::download_best_audio(
      app, url, audio,
      [&sink](double p) {
        sink({DownloadPhase::downloading, whole_percent(p), 100});
      },
      metadata.duration, limits));

  sink({DownloadPhase::converting, 0, 0});
  const std::uint32_t kbps = plan_mp3_bitrate(metadata.abr);
  FinishingOptions finishing;
  finishing.announced_length = metadata.duration;
  finishing.margin = margin;
  // The held folder is moved into finishing, so held must not be used after this line.
  finishing.destination = std::make_shared<const fs::OpenFolder>(std::move(*held));
  auto converted = convert_on_blocking_pool(audio, destination_folder, metadata.artist,
                                            metadata.title, kbps, finishing);
  // Removed before the result is checked, so a failed conversion leaves no temporary folder.
  guard.remove();
  if (!converted) return std::move(converted).error();

  sink({DownloadPhase::done, 100, 100});
  // The name and tags come from the metadata, and kbps is the planned bit rate, not the source's.
  return YoutubeDownloadResult{text::utf8_lossy(converted->native()), metadata.title,
                               metadata.artist, kbps};
}

}  // namespace orvale_app_lib::download
