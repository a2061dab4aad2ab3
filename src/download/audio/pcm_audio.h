#pragma once

#include <cstdint>
#include <vector>

namespace orvale_app_lib::download::audio {

// Decoded audio, interleaved by frame (left, right, left, right … for stereo).
struct PcmAudio {
  std::vector<std::int16_t> samples;
  std::uint32_t sample_rate = 0;
  std::uint8_t channels = 0;
};

}  // namespace orvale_app_lib::download::audio
