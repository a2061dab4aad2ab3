/*
 * Produces small test media with FFmpeg. write_media builds one video track and one audio track on
 * an output context, encodes synthetic frames for each into the chosen muxer, and frees everything
 * afterwards. write_dash drives it with DASH muxer options. Each Track bundles an encoder, its
 * output stream, a reusable frame and the next timestamp in encoder units, and both tracks must be
 * added before the header is written. Tracks are interleaved by encoding whichever unfinished one
 * has produced the least media, and each is flushed once it reaches the requested length.
 * stream_codecs reopens a file and lists the codec name of each stream it finds.
 */
#include "download/youtube/dash_fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <stdexcept>
#include <string>

namespace orvale_test {

namespace {

// Turns a negative FFmpeg return code into an exception carrying the step's name and av_strerror's
// text; zero or positive codes return without effect.
void check(int rc, const char* what) {
  if (rc < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    throw std::runtime_error(std::string(what) + ": " + text);
  }
}

// next_pts counts samples for audio and frames for video, both in the codec time base; finished is
// set once the flush has been sent, which takes the track out of interleaving.
struct Track {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  std::int64_t next_pts = 0;
  bool finished = false;
};

// The frame is sized from the encoder's frame_size, which is only known after avcodec_open2, so
// the frame is allocated after opening.
Track add_audio(AVFormatContext* oc) {
  Track t;
  const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
  t.codec = avcodec_alloc_context3(aac);
  t.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  t.codec->sample_rate = 44100;
  av_channel_layout_default(&t.codec->ch_layout, 2);
  t.codec->bit_rate = 128000;
  t.codec->time_base = {1, 44100};
  // Must be set before avcodec_open2 so the codec configuration goes into extradata, which
  // avcodec_parameters_from_context then copies to the stream.
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) t.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(t.codec, aac, nullptr), "open the AAC encoder");
  t.stream = avformat_new_stream(oc, nullptr);
  t.stream->time_base = t.codec->time_base;
  check(avcodec_parameters_from_context(t.stream->codecpar, t.codec), "audio parameters");
  t.frame = av_frame_alloc();
  t.frame->format = t.codec->sample_fmt;
  t.frame->nb_samples = t.codec->frame_size;
  t.frame->sample_rate = t.codec->sample_rate;
  av_channel_layout_copy(&t.frame->ch_layout, &t.codec->ch_layout);
  check(av_frame_get_buffer(t.frame, 0), "audio frame");
  return t;
}

// A keyframe every 10 frames at 10 frames per second gives one keyframe per second of video, in
// step with the one-second seg_duration write_dash asks for.
Track add_video(AVFormatContext* oc) {
  Track t;
  const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  t.codec = avcodec_alloc_context3(mpeg4);
  t.codec->width = 64;
  t.codec->height = 64;
  t.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  t.codec->time_base = {1, 10};
  t.codec->framerate = {10, 1};
  t.codec->gop_size = 10;
  t.codec->bit_rate = 50000;
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) t.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(t.codec, mpeg4, nullptr), "open the MPEG-4 encoder");
  t.stream = avformat_new_stream(oc, nullptr);
  t.stream->time_base = t.codec->time_base;
  check(avcodec_parameters_from_context(t.stream->codecpar, t.codec), "video parameters");
  t.frame = av_frame_alloc();
  t.frame->format = t.codec->pix_fmt;
  t.frame->width = 64;
  t.frame->height = 64;
  check(av_frame_get_buffer(t.frame, 0), "video frame");
  return t;
}

// Audio is a 440 Hz sine at amplitude 0.3 computed from the absolute sample index, so it stays
// continuous across frames: with a frame_size of 1024, the second frame covers samples 1024 to
// 2047 and next_pts then becomes 2048. Video is a moving gradient where each byte is x + y + 3 ×
// frame number, truncated.
void fill(Track& t) {
  // The encoder may still hold a reference to the previous frame's buffer; this gives the frame
  // its own buffer in that case, so the new writes don't alter data already queued.
  check(av_frame_make_writable(t.frame), "writable frame");
  if (t.codec->codec_type == AVMEDIA_TYPE_AUDIO) {
    for (int ch = 0; ch < 2; ++ch) {
      auto* samples = reinterpret_cast<float*>(t.frame->data[ch]);
      for (int i = 0; i < t.frame->nb_samples; ++i)
        samples[i] =
            0.3f * static_cast<float>(std::sin(2 * M_PI * 440 * (t.next_pts + i) / 44100.0));
    }
    t.frame->pts = t.next_pts;
    t.next_pts += t.frame->nb_samples;
  } else {
    for (int plane = 0; plane < 3; ++plane) {
      // Luma has 64 rows and the two 4:2:0 chroma planes are 32x32; the column bound also stops at
      // the row count, so padding past the visible width is left alone.
      const int rows = plane == 0 ? 64 : 32;
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < t.frame->linesize[plane] && x < rows; ++x)
          t.frame->data[plane][y * t.frame->linesize[plane] + x] =
              static_cast<std::uint8_t>(x + y + t.next_pts * 3);
    }
    t.frame->pts = t.next_pts++;
  }
}

// Sends one frame (or, at the end, the flush) and writes what comes out.
void encode(AVFormatContext* oc, Track& t, bool last) {
  // A null frame starts draining, and the loop then collects every remaining packet; because
  // finished keeps a flushed track from being picked again, the flush is sent only once.
  check(avcodec_send_frame(t.codec, last ? nullptr : t.frame), "encode");
  AVPacket* packet = av_packet_alloc();
  while (avcodec_receive_packet(t.codec, packet) == 0) {
    // The muxer may change the stream time base during avformat_write_header, so packets are
    // rescaled from the encoder's.
    av_packet_rescale_ts(packet, t.codec->time_base, t.stream->time_base);
    packet->stream_index = t.stream->index;
    check(av_interleaved_write_frame(oc, packet), "write a packet");
  }
  av_packet_free(&packet);
  if (last) t.finished = true;
}

double seconds_of(const Track& t) {
  return static_cast<double>(t.next_pts) * av_q2d(t.codec->time_base);
}

void write_media(const char* format, const std::filesystem::path& file, double seconds,
                 AVDictionary* options) {
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* oc = nullptr;
  check(avformat_alloc_output_context2(&oc, nullptr, format, file.c_str()), "output context");
  // Video is added first, so it becomes stream 0 and audio becomes stream 1.
  Track tracks[2] = {add_video(oc), add_audio(oc)};
  const int count = 2;
  // Muxers that manage their own files set AVFMT_NOFILE; only the others need the output opened
  // here.
  if (!(oc->oformat->flags & AVFMT_NOFILE))
    check(avio_open(&oc->pb, file.c_str(), AVIO_FLAG_WRITE), "open");
  // avformat_write_header removes the options it recognizes and leaves the rest in the dictionary,
  // which is freed at the end.
  check(avformat_write_header(oc, &options), "write the header");
  // Each round picks the unfinished track with the least media, and ties go to the earlier track
  // (video). A track that has reached seconds is flushed instead of filled, so each track ends at
  // its first frame boundary at or past seconds. With seconds at 0, both tracks are flushed
  // without any frame.
  for (;;) {
    Track* behind = nullptr;
    for (int i = 0; i < count; ++i)
      if (!tracks[i].finished && (!behind || seconds_of(tracks[i]) < seconds_of(*behind)))
        behind = &tracks[i];
    if (!behind) break;
    if (seconds_of(*behind) >= seconds) {
      encode(oc, *behind, true);
      continue;
    }
    fill(*behind);
    encode(oc, *behind, false);
  }
  check(av_write_trailer(oc), "write the trailer");
  // Encoders and frames are freed only after the trailer, since the trailer write comes after the
  // last flush.
  for (int i = 0; i < count; ++i) {
    av_frame_free(&tracks[i].frame);
    avcodec_free_context(&tracks[i].codec);
  }
  if (!(oc->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc->pb);
  avformat_free_context(oc);
  av_dict_free(&options);
}

}  // namespace

// Asks for one-second segments, a SegmentTemplate with a SegmentTimeline, and video and audio in
// separate adaptation sets; write_media frees the dictionary.
void write_dash(const std::filesystem::path& manifest, double seconds) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "seg_duration", "1", 0);
  av_dict_set(&options, "use_template", "1", 0);
  av_dict_set(&options, "use_timeline", "1", 0);
  av_dict_set(&options, "adaptation_sets", "id=0,streams=v id=1,streams=a", 0);
  write_media("dash", manifest, seconds, options);
}

// Probing fills in the codec parameters, and the names are collected in stream order before the
// input is closed.
std::vector<std::string> stream_codecs(const std::filesystem::path& file) {
  AVFormatContext* ic = nullptr;
  check(avformat_open_input(&ic, file.c_str(), nullptr, nullptr), "open the media");
  check(avformat_find_stream_info(ic, nullptr), "read the streams");
  std::vector<std::string> codecs;
  for (unsigned i = 0; i < ic->nb_streams; ++i)
    codecs.push_back(avcodec_get_name(ic->streams[i]->codecpar->codec_id));
  avformat_close_input(&ic);
  return codecs;
}

}  // namespace orvale_test
