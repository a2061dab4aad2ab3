#pragma once

#include <string>

namespace orvale_app_lib::download {

enum class TrackSource { soulseek, youtube, not_found };

// One row of a batch download's answer.
struct ResolvedTrackResult {
  std::string title;
  std::string artist;
  TrackSource source = TrackSource::not_found;
  std::string quality_label;
  std::string file_path;
  std::string status;
};

}  // namespace orvale_app_lib::download
