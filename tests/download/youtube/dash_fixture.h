#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvale_test {

// A DASH presentation made at test time with FFmpeg's own encoders:
// `manifest` (an .mpd) with one video-only representation (MPEG-4 part 2,
// 64x64) and one audio-only one (a sine tone as AAC at 128 kbps, 44.1 kHz
// stereo), each in one-second segments beside it.
void write_dash(const std::filesystem::path& manifest, double seconds);

// The codec name of each stream in `file` ("aac", "mpeg4", …).
std::vector<std::string> stream_codecs(const std::filesystem::path& file);

}  // namespace orvale_test
