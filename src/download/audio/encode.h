#pragma once

#include <cstdint>
#include <vector>

#include "download/audio/pcm_audio.h"
#include "error/result.h"

namespace orvale_app_lib::download::audio {

// Encodes PCM to a constant-bit-rate MP3 at LAME's best quality. 128, 192 and
// 256 kbps are used as given; any other rate gives 320.
Result<std::vector<unsigned char>> encode_mp3(const PcmAudio& pcm, std::uint32_t bitrate_kbps);

}  // namespace orvale_app_lib::download::audio
