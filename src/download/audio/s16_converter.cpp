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
constexpr int kMp3Channels = 2;

AppError conversion_error(int error) {
  return AppError("Erro ao decodificar o áudio: " + describe_ffmpeg_error(error));
}

unsigned long long mask_of(const AVChannelLayout& layout) {
  return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

}  // namespace

S16Converter::~S16Converter() { swr_free(&swr_); }

Result<void> S16Converter::prepare_for(const AVFrame* frame, std::vector<std::int16_t>& out) {
  const int channels = frame->ch_layout.nb_channels;
  if (swr_ && frame->format == format_ && frame->sample_rate == sample_rate_ &&
      channels == channels_ && mask_of(frame->ch_layout) == channel_mask_)
    return ok();
  // Samples a rate conversion holds back belong before the new frame's.
  ORVALE_TRY(drain(out));
  swr_free(&swr_);
  if (channels <= 0 || channels > kMaxChannels || frame->sample_rate <= 0)
    return conversion_error(AVERROR_PATCHWELCOME);
  // FFmpeg 5.1 takes the layouts as non-const but only reads them.
  auto* in_layout = const_cast<AVChannelLayout*>(&frame->ch_layout);
  // Mixing down needs to know which channel is which: a layout that does not
  // say is taken as the usual one for that many channels.
  AVChannelLayout named_in{};
  if (channels > kMp3Channels && frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&named_in, channels);
    in_layout = &named_in;
  }
  AVChannelLayout out_layout{};
  if (out_channels_ == 0 && channels > kMp3Channels) {
    // An MP3 holds two channels at most: surround is mixed down to stereo.
    out_rate_ = frame->sample_rate;
    out_channels_ = kMp3Channels;
    out_mask_ = AV_CH_LAYOUT_STEREO;
    av_channel_layout_from_mask(&out_layout, out_mask_);
  } else if (out_channels_ == 0) {
    out_rate_ = frame->sample_rate;
    out_channels_ = channels;
    out_mask_ = mask_of(frame->ch_layout);
    av_channel_layout_copy(&out_layout, &frame->ch_layout);
  } else if (out_mask_ != 0) {
    av_channel_layout_from_mask(&out_layout, out_mask_);
  } else {
    av_channel_layout_default(&out_layout, out_channels_);
  }
  int ret = swr_alloc_set_opts2(&swr_, &out_layout, AV_SAMPLE_FMT_S16, out_rate_, in_layout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                nullptr);
  av_channel_layout_uninit(&out_layout);
  av_channel_layout_uninit(&named_in);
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

Result<void> S16Converter::convert(const std::uint8_t** in, int in_samples,
                                   std::vector<std::int16_t>& out) {
  const int room = swr_get_out_samples(swr_, in_samples);
  if (room < 0) return conversion_error(room);
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(room) * out_channels_);
  auto* at = reinterpret_cast<std::uint8_t*>(out.data() + start);
  const int converted = swr_convert(swr_, &at, room, in, in_samples);
  if (converted < 0) {
    out.resize(start);
    return conversion_error(converted);
  }
  out.resize(start + static_cast<std::size_t>(converted) * out_channels_);
  return ok();
}

Result<void> S16Converter::append(const AVFrame* frame, std::vector<std::int16_t>& out) {
  if (frame->nb_samples <= 0) return ok();
  ORVALE_TRY(prepare_for(frame, out));
  return convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples, out);
}

Result<void> S16Converter::drain(std::vector<std::int16_t>& out) {
  // Without a rate change nothing is ever held back.
  if (!swr_ || sample_rate_ == out_rate_) return ok();
  return convert(nullptr, 0, out);
}

}  // namespace orvale_app_lib::download::audio
