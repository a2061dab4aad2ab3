#pragma once

#include <string>

namespace orvale_app_lib::download::audio {

// FFmpeg's error code as the cause text of a decoding message, in the
// program's own words: FFmpeg's texts are English, and an errno it answers
// speaks of the decoder's work, not of the drive (a failed read of the
// source is told by the read itself).
std::string describe_ffmpeg_error(int error);

}  // namespace orvale_app_lib::download::audio
