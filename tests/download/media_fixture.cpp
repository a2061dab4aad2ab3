/*
 * Writes small audio and video files with FFmpeg for tests. Each writer builds an Output holding a
 * muxer context, an encoder context and one stream, then sets the encoder's fields and calls open
 * to write the header. It then fills fixed-size frames and hands each to write_packets, and
 * finally calls finish to drain the encoder and write the trailer. Output's destructor frees the
 * encoder and the muxer whether or not writing got that far. A failing FFmpeg call becomes a
 * std::runtime_error carrying the step name and FFmpeg's text for the code.
 */
#include "download/media_fixture.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

namespace orvale_test {

namespace {

// Only negative codes are errors; zero and positive returns pass through silently.
void check(int ret, const char* what) {
  if (ret < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(ret, text, sizeof text);
    throw std::runtime_error(std::string(what) + ": " + text);
  }
}

// Muxes whatever the encoder produces until it has nothing more.
void write_packets(AVFormatContext* out, AVCodecContext* enc, AVStream* st, const AVFrame* frame) {
  // A null frame, as finish passes, switches the encoder to draining, so the loop then ends on
  // AVERROR_EOF once every buffered packet is out, rather than on EAGAIN.
  check(avcodec_send_frame(enc, frame), "avcodec_send_frame");
  AVPacket* pkt = av_packet_alloc();
  for (;;) {
    const int ret = avcodec_receive_packet(enc, pkt);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
    check(ret, "avcodec_receive_packet");
    // Packets come out in the encoder's time base, and avformat_write_header may have changed the
    // stream's, so timestamps are rescaled before muxing.
    av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
    pkt->stream_index = st->index;
    check(av_interleaved_write_frame(out, pkt), "av_interleaved_write_frame");
  }
  av_packet_free(&pkt);
}

void fill_tone(AVFrame* frame, std::int64_t first, int rate, double noise, bool constant) {
  // One generator state is shared by every call, so the noise continues from frame to frame and
  // file to file, yet repeats identically on each run of the program.
  static std::uint32_t seed = 12345;
  const int channels = frame->ch_layout.nb_channels;
  const auto fmt = static_cast<AVSampleFormat>(frame->format);
  for (int i = 0; i < frame->nb_samples; ++i) {
    for (int c = 0; c < channels; ++c) {
      // t counts from the frame's first sample, so the sine runs on across frames; channel c
      // sounds at 220·(c+1) Hz, e.g. 220 Hz and 440 Hz for stereo. The noise term takes 24 bits of
      // the state, scales them to [0,1), centres them and multiplies by noise, giving ±noise/2.
      const double t = double(first + i) / rate;
      seed = seed * 1664525u + 1013904223u;
      const double v = constant ? 0.25
                                : 0.3 * std::sin(2 * M_PI * 220.0 * (c + 1) * t) +
                                      noise * (double(seed >> 8) / double(1u << 24) - 0.5);
      // Interleaved S16 keeps all channels in plane 0 at index i*channels+c, while the planar
      // formats use plane c at index i; any other format throws, matching the three that
      // write_tone looks for.
      switch (fmt) {
        case AV_SAMPLE_FMT_S16:
          reinterpret_cast<std::int16_t*>(frame->data[0])[i * channels + c] =
              static_cast<std::int16_t>(v * 32767);
          break;
        case AV_SAMPLE_FMT_S16P:
          reinterpret_cast<std::int16_t*>(frame->extended_data[c])[i] =
              static_cast<std::int16_t>(v * 32767);
          break;
        case AV_SAMPLE_FMT_FLTP:
          reinterpret_cast<float*>(frame->extended_data[c])[i] = static_cast<float>(v);
          break;
        default:
          throw std::runtime_error("unexpected encoder sample format");
      }
    }
  }
}

// Owns the FFmpeg objects for one output file; the stream belongs to fmt and is freed with it.
struct Output {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* enc = nullptr;
  AVStream* st = nullptr;

  Output(const std::filesystem::path& path, const char* muxer, const char* codec_name) {
    check(avformat_alloc_output_context2(&fmt, nullptr, muxer, path.c_str()), "output context");
    const AVCodec* codec = avcodec_find_encoder_by_name(codec_name);
    if (!codec) throw std::runtime_error(std::string("no encoder ") + codec_name);
    enc = avcodec_alloc_context3(codec);
    st = avformat_new_stream(fmt, nullptr);
  }
  void open() {
    // Runs after the caller has set the encoder's fields, because avcodec_open2 fixes them and the
    // stream's parameters are copied from the opened encoder; muxers flagged AVFMT_GLOBALHEADER
    // need the codec setup in extradata, which the flag requests.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(enc, enc->codec, nullptr), "avcodec_open2");
    check(avcodec_parameters_from_context(st->codecpar, enc), "parameters");
    st->time_base = enc->time_base;
    check(avio_open(&fmt->pb, fmt->url, AVIO_FLAG_WRITE), "avio_open");
    check(avformat_write_header(fmt, nullptr), "write header");
  }
  void finish() {
    write_packets(fmt, enc, st, nullptr);
    check(av_write_trailer(fmt), "trailer");
  }
  ~Output() {
    avcodec_free_context(&enc);
    // pb exists only once open reached avio_open, so it is closed only then, before the context
    // that holds it is freed.
    if (fmt && fmt->pb) avio_closep(&fmt->pb);
    avformat_free_context(fmt);
  }
};

}  // namespace

void write_tone(const std::filesystem::path& path, const Tone& tone) {
  Output out(path, tone.muxer.c_str(), tone.codec.c_str());
  AVCodecContext* enc = out.enc;
  // The first format the encoder takes that fill_tone writes.
  enc->sample_fmt = enc->codec->sample_fmts[0];
  for (const AVSampleFormat* f = enc->codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P || *f == AV_SAMPLE_FMT_FLTP) {
      enc->sample_fmt = *f;
      break;
    }
  enc->sample_rate = tone.sample_rate;
  av_channel_layout_default(&enc->ch_layout, tone.channels);
  enc->time_base = AVRational{1, tone.sample_rate};
  // Only AAC gets an explicit 128 kbit/s; the other codecs keep their own defaults.
  if (tone.codec == "aac") enc->bit_rate = 128000;
  // FF_QP2LAMBDA scales the 0-to-9 quality into the lambda units global_quality takes; with QSCALE
  // set the encoder works from that instead of a bit rate.
  if (tone.vbr_quality >= 0) {
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = FF_QP2LAMBDA * tone.vbr_quality;
  }
  out.open();

  // Encoders without a fixed frame size report 0, and 1024 samples are used then. Example: 0.2 s
  // at 44100 Hz is 8820 samples, sent as eight frames of 1024 and a last one of 628.
  const int frame_size = enc->frame_size > 0 ? enc->frame_size : 1024;
  // The product is truncated, so a fractional sample at the end is dropped.
  const auto total = static_cast<std::int64_t>(tone.seconds * tone.sample_rate);
  AVFrame* frame = av_frame_alloc();
  for (std::int64_t done = 0; done < total;) {
    const int count = static_cast<int>(std::min<std::int64_t>(frame_size, total - done));
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    // av_frame_unref below clears the format, layout and buffers, so each pass sets them again
    // before allocating.
    check(av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout), "layout");
    frame->nb_samples = count;
    check(av_frame_get_buffer(frame, 0), "frame buffer");
    fill_tone(frame, done, tone.sample_rate, tone.noise, tone.constant);
    // Timestamps count samples, matching the time base of 1/sample_rate set above.
    frame->pts = done;
    write_packets(out.fmt, enc, out.st, frame);
    av_frame_unref(frame);
    done += count;
  }
  av_frame_free(&frame);
  out.finish();
}

// Five 16×16 gray frames at ten per second, each a ramp across the columns of 0, 16, …, 240;
// rawvideo needs only size and pixel format.
void write_video_only(const std::filesystem::path& path) {
  Output out(path, "matroska", "rawvideo");
  AVCodecContext* enc = out.enc;
  enc->width = 16;
  enc->height = 16;
  enc->pix_fmt = AV_PIX_FMT_GRAY8;
  enc->time_base = AVRational{1, 10};
  out.open();
  AVFrame* frame = av_frame_alloc();
  for (int i = 0; i < 5; ++i) {
    frame->format = enc->pix_fmt;
    frame->width = enc->width;
    frame->height = enc->height;
    check(av_frame_get_buffer(frame, 0), "frame buffer");
    for (int y = 0; y < enc->height; ++y)
      for (int x = 0; x < enc->width; ++x)
        frame->data[0][y * frame->linesize[0] + x] = uint8_t(x * 16);
    frame->pts = i;
    write_packets(out.fmt, enc, out.st, frame);
    av_frame_unref(frame);
  }
  av_frame_free(&frame);
  out.finish();
}

}  // namespace orvale_test
