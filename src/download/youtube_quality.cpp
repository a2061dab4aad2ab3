/*
 * Answers what a YouTube link would give without downloading anything: its metadata, plus the MP3
 * bitrate planned from the source bitrate.
 */
#include "download/youtube_quality.h"

#include "download/plan_mp3_bitrate.h"
#include "download/youtube/fetch_metadata.h"
#include "download/youtube/youtube_url.h"

namespace orvale_app_lib::download {

Result<YoutubeQualityInfo> check_youtube_quality(const shell::AppHandle& app,
                                                 const std::string& url) {
  // A link that fails this test is refused before any metadata is fetched.
  if (!youtube::is_youtube_url(url)) return AppError(kNotYoutubeLink);
  ORVALE_ASSIGN(auto metadata, youtube::fetch_metadata(app, url));
  return YoutubeQualityInfo{metadata.title, metadata.artist, metadata.acodec, metadata.abr,
                            plan_mp3_bitrate(metadata.abr)};
}

}  // namespace orvale_app_lib::download
