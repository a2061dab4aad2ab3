#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvale_test {

// Media made at test time with FFmpeg's own encoders: a sine tone as AAC at
// 128 kbps, 44.1 kHz stereo.

// An .m4a file holding `seconds` of the tone.
void write_aac_m4a(const std::filesystem::path& file, double seconds);

// A DASH presentation: `manifest` (an .mpd) with one video-only
// representation (MPEG-4 part 2, 64x64) and one audio-only AAC one, each in
// one-second segments beside it.
void write_dash(const std::filesystem::path& manifest, double seconds);

// The codec name of each stream in `file` ("aac", "mpeg4", …).
std::vector<std::string> stream_codecs(const std::filesystem::path& file);

}  // namespace orvale_test
