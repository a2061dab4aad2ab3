/*
 * Builds short audio files in memory. A synthesized stereo tone is encoded as MP3 through LAME, or
 * as FLAC or MPEG Layer II through FFmpeg's encoders and muxers writing into a memory buffer. PCM
 * or MP3 bytes can also be wrapped by hand in a RIFF/WAVE container, and an ID3v2.4 title tag is
 * built byte by byte. Every negative result of a library call becomes a std::runtime_error through
 * check. All the audio shares the 44100 Hz, 16-bit stereo layout that tone produces.
 */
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
std::vector<std::int16_t> tone(int seconds, double pitch = 1.0) {
  // For 2 seconds this is 88200 frames, so the interleaved vector holds 176400 samples.
  const std::size_t frames = static_cast<std::size_t>(kRate) * static_cast<std::size_t>(seconds);
  std::vector<std::int16_t> pcm(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // An amplitude of 8000 stays well inside int16's range, so the casts cannot overflow; with
    // pitch 1.5 the channels play 660 and 990 Hz.
    pcm[2 * i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * pitch * t));
    pcm[2 * i + 1] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 660.0 * pitch * t));
  }
  return pcm;
}

void check(int code, const char* what) {
  // FFmpeg and LAME report failure as a negative code; zero and positive results pass.
  if (code < 0) throw std::runtime_error(std::string("sample audio: ") + what + " failed");
}

// The PCM encoded by FFmpeg and written by one of its muxers, as bytes.
std::string ffmpeg_encoded(const std::vector<std::int16_t>& pcm, AVCodecID codec_id,
                           const char* muxer, std::int64_t bit_rate) {
  const AVCodec* codec = avcodec_find_encoder(codec_id);
  if (!codec) throw std::runtime_error("sample audio: no encoder");
  AVFormatContext* format = nullptr;
  check(avformat_alloc_output_context2(&format, nullptr, muxer, nullptr), "muxer");
  // The guards free the contexts on every way out, including the throws from check below.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format_guard(format,
                                                                            avformat_free_context);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> encoder_guard(&encoder,
                                                                             avcodec_free_context);
  encoder->sample_fmt = AV_SAMPLE_FMT_S16;
  encoder->sample_rate = kRate;
  av_channel_layout_default(&encoder->ch_layout, 2);
  encoder->time_base = {1, kRate};
  encoder->bit_rate = bit_rate;
  check(avcodec_open2(encoder, codec, nullptr), "avcodec_open2");

  AVStream* stream = avformat_new_stream(format, nullptr);
  if (!stream) throw std::runtime_error("sample audio: no stream");
  check(avcodec_parameters_from_context(stream->codecpar, encoder), "codec parameters");
  stream->time_base = encoder->time_base;
  // The muxer writes into a growing memory buffer instead of a file; the buffer must be open
  // before the header is written.
  check(avio_open_dyn_buf(&format->pb), "avio_open_dyn_buf");
  check(avformat_write_header(format, nullptr), "write header");

  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                     [](AVFrame* f) { av_frame_free(&f); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                        [](AVPacket* p) { av_packet_free(&p); });
  // Pulls every packet the encoder has ready. EAGAIN (it wants more input) and EOF (it has been
  // flushed) both end the loop for now.
  auto drain = [&] {
    for (;;) {
      const int got = avcodec_receive_packet(encoder, packet.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      check(got, "receive packet");
      // Packets carry timestamps in the encoder's 1/44100 time base; they are rescaled to the
      // stream's, which the muxer may have changed when writing the header.
      av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      check(av_interleaved_write_frame(format, packet.get()), "write frame");
    }
  };

  const int total = static_cast<int>(pcm.size() / 2);
  // 4608 is only a step for encoders that report no fixed frame size.
  const int step = encoder->frame_size > 0 ? encoder->frame_size : 4608;
  // Encoders of a fixed frame size take whole frames only.
  const bool whole_frames = encoder->frame_size > 0 &&
                            !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
                            !(codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
  // When whole frames are required, a trailing partial frame is dropped. With a 1152-sample frame
  // and 88200 samples, 76 frames (87552 samples) go out and 648 are left out. Otherwise the last
  // frame is simply shorter.
  for (int at = 0; at + (whole_frames ? step : 1) <= total; at += step) {
    frame->nb_samples = std::min(step, total - at);
    frame->format = encoder->sample_fmt;
    frame->sample_rate = kRate;
    check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "channel layout");
    // The buffer is allocated anew for each frame because av_frame_unref below releases it.
    check(av_frame_get_buffer(frame.get(), 0), "frame buffer");
    // Copies nb_samples stereo frames, two int16 values each, into the single packed S16 plane.
    std::copy_n(pcm.data() + 2 * static_cast<std::size_t>(at), 2 * frame->nb_samples,
                reinterpret_cast<std::int16_t*>(frame->data[0]));
    // pts counts samples, which matches the 1/kRate time base.
    frame->pts = at;
    check(avcodec_send_frame(encoder, frame.get()), "send frame");
    av_frame_unref(frame.get());
    drain();
  }
  // A null frame ends the input, so the encoder emits the packets it still holds.
  check(avcodec_send_frame(encoder, nullptr), "flush");
  drain();
  check(av_write_trailer(format), "write trailer");

  std::uint8_t* bytes = nullptr;
  // Closing the dynamic buffer hands over its bytes and their size. pb is cleared so that the
  // format context no longer points at the closed buffer.
  const int size = avio_close_dyn_buf(format->pb, &bytes);
  format->pb = nullptr;
  std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  av_free(bytes);
  return out;
}

std::string flac_of(const std::vector<std::int16_t>& pcm) {
  return ffmpeg_encoded(pcm, AV_CODEC_ID_FLAC, "flac", 0);
}

// Writes low byte first: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A RIFF/WAVE file with one "fmt " chunk (its fields after the format tag
// given whole) and one "data" chunk.
std::string riff_wave(std::uint16_t format_tag, const std::string& format_rest,
                      const std::string& data) {
  std::string fmt;
  put_le(fmt, format_tag, 2);
  fmt += format_rest;
  // The RIFF size counts everything after that field: "WAVE" plus both chunks with their 8-byte
  // headers.
  std::string body = "WAVE";
  body += "fmt ";
  put_le(body, static_cast<std::uint32_t>(fmt.size()), 4);
  body += fmt;
  body += "data";
  put_le(body, static_cast<std::uint32_t>(data.size()), 4);
  body += data;
  std::string out = "RIFF";
  put_le(out, static_cast<std::uint32_t>(body.size()), 4);
  return out + body;
}

}  // namespace

std::string id3v24_tag(const std::string& title) {
  // Syncsafe sizes keep 7 bits per byte across four bytes, highest first: 200 becomes 00 00 01 48.
  const auto syncsafe = [](std::string& out, std::size_t n) {
    for (int shift = 21; shift >= 0; shift -= 7) out += static_cast<char>((n >> shift) & 0x7F);
  };
  std::string frame = "TIT2";
  // The frame's size counts the encoding byte plus the title.
  syncsafe(frame, title.size() + 1);
  frame += std::string("\0\0\3", 3) + title;  // no flags; UTF-8
  // "ID3", major version 4, revision 0 and no flags; the size that follows leaves out this 10-byte
  // header.
  std::string tag = std::string("ID3\4\0\0", 6);
  syncsafe(tag, frame.size());
  return tag + frame;
}

std::string make_mp2(int seconds, int kbps) {
  return ffmpeg_encoded(tone(seconds), AV_CODEC_ID_MP2, "mp2", kbps * 1000);
}

std::string make_wav(int seconds) {
  const std::vector<std::int16_t> pcm = tone(seconds);
  std::string format;
  // PCM format fields: 2 channels, 44100 Hz, 176400 bytes a second (44100 × 4), 4-byte blocks of
  // two 16-bit samples, 16 bits per sample.
  put_le(format, 2, 2);
  put_le(format, kRate, 4);
  put_le(format, kRate * 4, 4);
  put_le(format, 4, 2);
  put_le(format, 16, 2);
  return riff_wave(1, format,
                   std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2));
}

std::string wav_holding_mp3(const std::string& mp3, int kbps) {
  // MPEGLAYER3WAVEFORMAT, as Windows' own tools wrap an MP3.
  std::string format;
  put_le(format, 2, 2);
  put_le(format, kRate, 4);
  // The average byte rate comes from the bit rate: 128 kbps gives 16000 bytes a second.
  put_le(format, static_cast<std::uint32_t>(kbps * 1000 / 8), 4);
  // Block align 1 and 0 bits per sample, then 12 bytes of extra format data, the fields that
  // follow.
  put_le(format, 1, 2);
  put_le(format, 0, 2);
  put_le(format, 12, 2);
  put_le(format, 1, 2);     // wID: MPEG layer III
  put_le(format, 2, 4);     // fdwFlags: no padding
  put_le(format, 1044, 2);  // nBlockSize
  put_le(format, 1, 2);     // nFramesPerBlock
  put_le(format, 1393, 2);  // nCodecDelay
  return riff_wave(0x55, format, mp3);
}

std::string make_mp3(int seconds, int kbps, double pitch) {
  std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
  lame_set_num_channels(lame.get(), 2);
  lame_set_in_samplerate(lame.get(), kRate);
  lame_set_brate(lame.get(), kbps);
  lame_set_quality(lame.get(), 7);
  check(lame_init_params(lame.get()), "lame_init_params");
  std::vector<std::int16_t> pcm = tone(seconds, pitch);
  const int frames = static_cast<int>(pcm.size() / 2);
  // LAME's worst case for the output buffer: 1.25 times the frames plus 7200. For 2 seconds that
  // is 88200 × 5 / 4 + 7200 = 117450 bytes.
  std::vector<unsigned char> out(static_cast<std::size_t>(frames) * 5 / 4 + 7200);
  const int n = lame_encode_buffer_interleaved(lame.get(), pcm.data(), frames, out.data(),
                                               static_cast<int>(out.size()));
  check(n, "lame_encode_buffer_interleaved");
  // The flush writes after the n bytes already encoded, into what is left of the buffer.
  const int m = lame_encode_flush(lame.get(), out.data() + n, static_cast<int>(out.size()) - n);
  check(m, "lame_encode_flush");
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n + m));
}

std::string make_flac(int seconds) { return flac_of(tone(seconds)); }

std::string make_constant_flac(int seconds) {
  // Every sample is 5000, so FLAC's prediction leaves almost nothing to store and the file stays
  // tiny at any length.
  return flac_of(std::vector<std::int16_t>(static_cast<std::size_t>(kRate) * seconds * 2, 5000));
}

}  // namespace orvale_slskd_standin
