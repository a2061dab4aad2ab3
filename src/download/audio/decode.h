#pragma once

#include <filesystem>

#include "download/audio/pcm_audio.h"
#include "error/result.h"

namespace orvale_app_lib::download::audio {

// Decodes the whole default audio stream of a file into signed 16-bit PCM.
Result<PcmAudio> decode_to_pcm(const std::filesystem::path& path);

}  // namespace orvale_app_lib::download::audio
