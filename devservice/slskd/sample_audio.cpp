#include "devservice/slskd/sample_audio.h"

#include <lame/lame.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvale_slskd_standin {

namespace {

constexpr int kRate = 44100;

// Interleaved stereo: 440 Hz left, 660 Hz right.
std::vector<std::int16_t> tone(int seconds) {
  const std::size_t frames = static_cast<std::size_t>(kRate) * static_cast<std::size_t>(seconds);
  std::vector<std::int16_t> pcm(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    pcm[2 * i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * t));
    pcm[2 * i + 1] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 660.0 * t));
  }
  return pcm;
}

void check(int code, const char* what) {
  if (code < 0) throw std::runtime_error(std::string("sample audio: ") + what + " failed");
}

// The PCM as the bytes of a FLAC file.
std::string flac_of(const std::vector<std::int16_t>& pcm) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FLAC);
  if (!codec) throw std::runtime_error("sample audio: no FLAC encoder");
  AVFormatContext* format = nullptr;
  check(avformat_alloc_output_context2(&format, nullptr, "flac", nullptr), "flac muxer");
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format_guard(format,
                                                                            avformat_free_context);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> encoder_guard(&encoder,
                                                                             avcodec_free_context);
  encoder->sample_fmt = AV_SAMPLE_FMT_S16;
  encoder->sample_rate = kRate;
  av_channel_layout_default(&encoder->ch_layout, 2);
  encoder->time_base = {1, kRate};
  check(avcodec_open2(encoder, codec, nullptr), "avcodec_open2");

  AVStream* stream = avformat_new_stream(format, nullptr);
  if (!stream) throw std::runtime_error("sample audio: no stream");
  check(avcodec_parameters_from_context(stream->codecpar, encoder), "codec parameters");
  stream->time_base = encoder->time_base;
  check(avio_open_dyn_buf(&format->pb), "avio_open_dyn_buf");
  check(avformat_write_header(format, nullptr), "write header");

  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                     [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                        [](AVPacket* p) { av_packet_free(&p); });
  auto drain = [&] {
    for (;;) {
      const int got = avcodec_receive_packet(encoder, packet.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      check(got, "receive packet");
      av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      check(av_interleaved_write_frame(format, packet.get()), "write frame");
    }
  };

  const int total = static_cast<int>(pcm.size() / 2);
  const int step = encoder->frame_size > 0 ? encoder->frame_size : 4608;
  for (int at = 0; at < total; at += step) {
    frame->nb_samples = std::min(step, total - at);
    frame->format = encoder->sample_fmt;
    frame->sample_rate = kRate;
    check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "channel layout");
    check(av_frame_get_buffer(frame.get(), 0), "frame buffer");
    std::copy_n(pcm.data() + 2 * static_cast<std::size_t>(at), 2 * frame->nb_samples,
                reinterpret_cast<std::int16_t*>(frame->data[0]));
    frame->pts = at;
    check(avcodec_send_frame(encoder, frame.get()), "send frame");
    av_frame_unref(frame.get());
    drain();
  }
  check(avcodec_send_frame(encoder, nullptr), "flush");
  drain();
  check(av_write_trailer(format), "write trailer");

  std::uint8_t* bytes = nullptr;
  const int size = avio_close_dyn_buf(format->pb, &bytes);
  format->pb = nullptr;
  std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  av_free(bytes);
  return out;
}

}  // namespace

std::string make_mp3(int seconds, int kbps) {
  std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
  lame_set_num_channels(lame.get(), 2);
  lame_set_in_samplerate(lame.get(), kRate);
  lame_set_brate(lame.get(), kbps);
  lame_set_quality(lame.get(), 7);
  check(lame_init_params(lame.get()), "lame_init_params");
  std::vector<std::int16_t> pcm = tone(seconds);
  const int frames = static_cast<int>(pcm.size() / 2);
  std::vector<unsigned char> out(static_cast<std::size_t>(frames) * 5 / 4 + 7200);
  const int n = lame_encode_buffer_interleaved(lame.get(), pcm.data(), frames, out.data(),
                                               static_cast<int>(out.size()));
  check(n, "lame_encode_buffer_interleaved");
  const int m = lame_encode_flush(lame.get(), out.data() + n, static_cast<int>(out.size()) - n);
  check(m, "lame_encode_flush");
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n + m));
}

std::string make_flac(int seconds) { return flac_of(tone(seconds)); }

std::string make_constant_flac(int seconds) {
  return flac_of(std::vector<std::int16_t>(static_cast<std::size_t>(kRate) * seconds * 2, 5000));
}

}  // namespace orvale_slskd_standin
