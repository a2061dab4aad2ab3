#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "download/download_progress.h"
#include "download/youtube_download.h"
#include "download/youtube_quality.h"

namespace orvale_app_lib::commands {

// The `request` of download_from_youtube, as an object or as a two-string
// array in key order.
struct YoutubeDownloadRequest {
  std::string url;
  std::string destination_folder;
};

// The record of the event "youtube-download-progress".
using DownloadProgressPayload = download::DownloadProgressPayload;

YoutubeDownloadRequest youtube_download_request_from_json(const nlohmann::json& value);
nlohmann::ordered_json download_progress_payload_to_json(const DownloadProgressPayload& p);
nlohmann::ordered_json youtube_quality_info_to_json(const download::YoutubeQualityInfo& info);
nlohmann::ordered_json youtube_download_result_to_json(const download::YoutubeDownloadResult& r);

}  // namespace orvale_app_lib::commands
