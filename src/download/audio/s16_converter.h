#pragma once

#include <cstdint>
#include <vector>

#include "error/result.h"

extern "C" {
struct AVFrame;
struct SwrContext;
}

namespace orvale_app_lib::download::audio {

// Turns decoded frames into interleaved signed 16-bit samples. The first
// frame fixes the output's rate and channel layout (more than two channels
// are mixed down to stereo, all an MP3 can hold); a later frame that differs
// is converted to them, so the output stays one stream.
class S16Converter {
 public:
  S16Converter() = default;
  ~S16Converter();
  S16Converter(const S16Converter&) = delete;
  S16Converter& operator=(const S16Converter&) = delete;

  // Appends the frame's samples to `out`.
  Result<void> append(const AVFrame* frame, std::vector<std::int16_t>& out);
  // Appends what a rate conversion still holds back; for the end of the stream.
  Result<void> drain(std::vector<std::int16_t>& out);

  // 0 until the first frame.
  int sample_rate() const { return out_rate_; }
  int channels() const { return out_channels_; }

 private:
  Result<void> prepare_for(const AVFrame* frame, std::vector<std::int16_t>& out);
  Result<void> convert(const std::uint8_t** in, int in_samples, std::vector<std::int16_t>& out);

  SwrContext* swr_ = nullptr;
  // What swr_ was set up for; a change of any of them sets it up anew.
  int format_ = -1;
  int sample_rate_ = 0;
  int channels_ = 0;
  unsigned long long channel_mask_ = 0;
  // The output, fixed by the first frame.
  int out_rate_ = 0;
  int out_channels_ = 0;
  unsigned long long out_mask_ = 0;
};

}  // namespace orvale_app_lib::download::audio
