#pragma once

#include <string>

namespace orvale_app_lib::download::audio {

// FFmpeg's error code as the cause text of a decoding message: invalid data
// reads "malformed stream: …", a missing feature "unsupported feature: …",
// anything else FFmpeg's own text.
std::string describe_ffmpeg_error(int error);

}  // namespace orvale_app_lib::download::audio
