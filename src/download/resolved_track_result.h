#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvale_app_lib::download {

enum class TrackSource { soulseek, youtube, not_found };

// One row of a batch download's answer.
struct ResolvedTrackResult {
  std::string title;
  std::string artist;
  TrackSource source = TrackSource::not_found;
  std::string quality_label;
  std::optional<std::string> file_path;  // none when nothing was downloaded
  std::string status;

  bool operator==(const ResolvedTrackResult&) const = default;
};

// "soulseek", "youtube" or "not_found".
const char* track_source_name(TrackSource source);

// The row of a track that neither source gave.
ResolvedTrackResult not_found_result(std::string title, std::string artist);

// The row of a track that `source` found and could not finish: no file, and
// `status` says why.
ResolvedTrackResult unfinished_result(std::string title, std::string artist, TrackSource source,
                                      std::string status);

// A row whose file was written under another name than `plain_name` (it was
// taken) says so and names the file it kept.
void name_the_kept_file(ResolvedTrackResult& row, const std::string& plain_name);

// The page's form: keys in field order, no file as null.
nlohmann::ordered_json resolved_track_result_to_json(const ResolvedTrackResult& result);

}  // namespace orvale_app_lib::download
