#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "download/audio/pcm_audio.h"
#include "error/result.h"

extern "C" {
struct lame_global_struct;
}

namespace orvale_app_lib::download::audio {

// One constant-bit-rate MP3 stream at LAME's best quality, fed as the PCM
// comes; 128, 192 and 256 kbps are used as given, any other rate gives 320.
// LAME's output does not depend on how the input is cut into calls.
class Mp3Encoder {
 public:
  static Result<std::unique_ptr<Mp3Encoder>> open(std::uint8_t channels, std::uint32_t sample_rate,
                                                  std::uint32_t bitrate_kbps);
  ~Mp3Encoder();
  Mp3Encoder(const Mp3Encoder&) = delete;
  Mp3Encoder& operator=(const Mp3Encoder&) = delete;

  // Encodes interleaved frames, appending what LAME gives back to `mp3`.
  Result<void> encode(const std::int16_t* samples, std::size_t frames,
                      std::vector<unsigned char>& mp3);
  // Appends the last frames; no ID3 tag is written.
  Result<void> flush(std::vector<unsigned char>& mp3);

 private:
  Mp3Encoder(lame_global_struct* gf, std::uint8_t channels) : gf_(gf), channels_(channels) {}

  lame_global_struct* gf_;
  std::uint8_t channels_;
};

// The whole PCM as one MP3 in memory.
Result<std::vector<unsigned char>> encode_mp3(const PcmAudio& pcm, std::uint32_t bitrate_kbps);

}  // namespace orvale_app_lib::download::audio
