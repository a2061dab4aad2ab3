/*
 * Adapts audio_tags' reading of a file to the scan's TrackTags, giving nothing unless artist and
 * title are both present and not blank.
 */
#include "duplicates/tag_reader.h"

#include "audio_tags/audio_tags.h"
#include "duplicates/unicode_text.h"

namespace orvale_app_lib::duplicates {

std::optional<TrackTags> read_tags(const std::string& path) {
  auto read = audio_tags::read_audio_tags(path);
  if (!read || !read->tag) return std::nullopt;
  audio_tags::TagItems& items = *read->tag;
  if (!items.artist || !items.title || is_blank(*items.artist) || is_blank(*items.title))
    return std::nullopt;
  // Album and duration pass through as read, either possibly empty.
  return TrackTags{std::move(*items.artist), std::move(*items.title), std::move(items.album),
                   read->duration_secs};
}

}  // namespace orvale_app_lib::duplicates
