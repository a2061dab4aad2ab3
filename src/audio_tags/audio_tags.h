#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvale_app_lib::audio_tags {

// The title, artist and album items of one tag, each absent when the tag has
// no such item; an item that is present but empty is the empty text.
struct TagItems {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
};

// What the audio tag reader made of one file.
struct AudioTags {
  // The file's primary tag (the kind its format prefers), else the first tag
  // it has; nothing when it has none.
  std::optional<TagItems> tag;
  // The audio duration in whole seconds, fractions dropped; 0 when unknown.
  std::uint64_t duration_secs = 0;
  // Whether an audio stream was found: the reader accepts some files in which
  // it found none, and then nothing of their audio was really read.
  bool has_audio = false;
};

// Nothing when the reader cannot open the file or make out its format.
std::optional<AudioTags> read_audio_tags(const std::string& path);

}  // namespace orvale_app_lib::audio_tags
