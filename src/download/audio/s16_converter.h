#pragma once

#include "download/audio/pcm_audio.h"
#include "error/result.h"

extern "C" {
struct AVFrame;
struct SwrContext;
}

namespace orvale_app_lib::download::audio {

// Appends decoded frames to a PcmAudio as interleaved signed 16-bit samples,
// at the frame's own rate and channel count.
class S16Converter {
 public:
  S16Converter() = default;
  ~S16Converter();
  S16Converter(const S16Converter&) = delete;
  S16Converter& operator=(const S16Converter&) = delete;

  Result<void> append(const AVFrame* frame, PcmAudio& pcm);

 private:
  Result<void> prepare_for(const AVFrame* frame);

  SwrContext* swr_ = nullptr;
  // What swr_ was set up for; a change of any of them sets it up anew.
  int format_ = -1;
  int sample_rate_ = 0;
  int channels_ = 0;
  unsigned long long channel_mask_ = 0;
};

}  // namespace orvale_app_lib::download::audio
