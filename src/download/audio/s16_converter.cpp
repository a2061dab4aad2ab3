#include "download/audio/s16_converter.h"

#include <cerrno>
#include <string>

#include "download/audio/ffmpeg_error.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace orvale_app_lib::download::audio {

namespace {

constexpr int kMaxChannels = 255;  // PcmAudio keeps the count in 8 bits

AppError conversion_error(int error) {
  return AppError("Erro ao decodificar o áudio: " + describe_ffmpeg_error(error));
}

unsigned long long mask_of(const AVChannelLayout& layout) {
  return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

}  // namespace

S16Converter::~S16Converter() { swr_free(&swr_); }

Result<void> S16Converter::prepare_for(const AVFrame* frame) {
  const int channels = frame->ch_layout.nb_channels;
  if (swr_ && frame->format == format_ && frame->sample_rate == sample_rate_ &&
      channels == channels_ && mask_of(frame->ch_layout) == channel_mask_)
    return ok();
  swr_free(&swr_);
  if (channels <= 0 || channels > kMaxChannels || frame->sample_rate <= 0)
    return conversion_error(AVERROR_PATCHWELCOME);
  // FFmpeg 5.1 takes the layouts as non-const but only reads them.
  auto* layout = const_cast<AVChannelLayout*>(&frame->ch_layout);
  // Same layout and rate on both sides: only the sample format changes.
  int ret = swr_alloc_set_opts2(&swr_, layout, AV_SAMPLE_FMT_S16, frame->sample_rate, layout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                nullptr);
  if (ret >= 0) ret = swr_init(swr_);
  if (ret < 0) {
    swr_free(&swr_);
    return conversion_error(ret);
  }
  format_ = frame->format;
  sample_rate_ = frame->sample_rate;
  channels_ = channels;
  channel_mask_ = mask_of(frame->ch_layout);
  return ok();
}

Result<void> S16Converter::append(const AVFrame* frame, PcmAudio& pcm) {
  if (frame->nb_samples <= 0) return ok();
  ORVALE_TRY(prepare_for(frame));
  const std::size_t start = pcm.samples.size();
  pcm.samples.resize(start + static_cast<std::size_t>(frame->nb_samples) * channels_);
  auto* out = reinterpret_cast<std::uint8_t*>(pcm.samples.data() + start);
  const int converted =
      swr_convert(swr_, &out, frame->nb_samples,
                  const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
  if (converted < 0) {
    pcm.samples.resize(start);
    return conversion_error(converted);
  }
  pcm.samples.resize(start + static_cast<std::size_t>(converted) * channels_);
  pcm.sample_rate = static_cast<std::uint32_t>(sample_rate_);
  pcm.channels = static_cast<std::uint8_t>(channels_);
  return ok();
}

}  // namespace orvale_app_lib::download::audio
