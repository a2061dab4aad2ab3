#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvale_app_lib::duplicates {

struct TrackTags {
  std::string artist;
  std::string title;
  std::optional<std::string> album;
  std::optional<std::uint64_t> duration_secs;
};

// Artist, title and album of the file's primary tag (else its first tag) and
// the duration in whole seconds; nothing when the file cannot be read, has no
// tag, or its artist or title is missing or blank.
std::optional<TrackTags> read_tags(const std::string& path);

}  // namespace orvale_app_lib::duplicates
