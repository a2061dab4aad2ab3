#include "download/audio/decode.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "download/audio/clock_text.h"
#include "download/audio/ffmpeg_error.h"
#include "download/audio/mpeg_frame.h"
#include "download/audio/s16_converter.h"
#include "fs/file_io.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orvale_app_lib::download::audio {

namespace {

constexpr int kIoBufferSize = 64 * 1024;

// FFmpeg's view of a source: its bytes up to the size it had when opened.
struct SourceReader {
  const SourceFile* source = nullptr;
  std::uint64_t position = 0;
  // The drive's answer to a read that failed: FFmpeg passes on only a code.
  std::optional<AppError> failed;
};

int read_source(void* opaque, std::uint8_t* buf, int size) {
  auto* reader = static_cast<SourceReader*>(opaque);
  auto got = reader->source->read_at(reader->position, buf, static_cast<std::size_t>(size));
  if (!got) {
    reader->failed = std::move(got).error();
    return AVERROR(EIO);
  }
  if (*got == 0) return AVERROR_EOF;
  reader->position += *got;
  return static_cast<int>(*got);
}

std::int64_t seek_in_source(void* opaque, std::int64_t offset, int whence) {
  auto* reader = static_cast<SourceReader*>(opaque);
  const auto size = static_cast<std::int64_t>(reader->source->size());
  std::int64_t at = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      at = offset;
      break;
    case SEEK_CUR:
      at = static_cast<std::int64_t>(reader->position) + offset;
      break;
    case SEEK_END:
      at = size + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (at < 0) return AVERROR(EINVAL);
  reader->position = static_cast<std::uint64_t>(at);
  return at;
}

struct IoContextDeleter {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct FormatDeleter {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct PacketDeleter {
  void operator()(AVPacket* pkt) const { av_packet_free(&pkt); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// The probe only looks at the name's extension; a made-up stem keeps the rest
// of the path (and any protocol-like prefix in it) out of FFmpeg's hands.
std::string probe_hint(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  if (ext.empty() || !fs::is_valid_utf8(ext)) return "";
  return "input" + ext;
}

// A downloaded file is read on its own: playlists, manifests and references
// inside containers must not make FFmpeg open other files or URLs.
int refuse_other_resources(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

// What the decoder says about one packet's data is not fatal: FFmpeg's
// decoders report malformed input as AVERROR_INVALIDDATA, but some use codes
// of their own. Only these say that decoding cannot go on.
bool ends_decoding(int error) {
  return error == AVERROR(ENOMEM) || error == AVERROR_PATCHWELCOME || error == AVERROR(ENOSYS) ||
         error == AVERROR_BUG || error == AVERROR_BUG2 || error == AVERROR_EXTERNAL;
}

AppError read_error(const SourceReader& reader) {
  return AppError("Erro ao ler o áudio baixado: " + reader.failed->message);
}

// A failure while the source could not be read is the drive's, whatever
// FFmpeg made of it.
AppError probe_error(const SourceReader& reader, int error) {
  if (reader.failed) return read_error(reader);
  return AppError("Formato de áudio não reconhecido: " + describe_ffmpeg_error(error));
}

AppError reading_error(const SourceReader& reader, int error) {
  if (reader.failed) return read_error(reader);
  return AppError("Erro ao ler o áudio baixado: " + describe_ffmpeg_error(error));
}

AppError decoder_error(int error) {
  return AppError("Não foi possível decodificar o áudio: " + describe_ffmpeg_error(error));
}

// FFmpeg's pick passes over audio streams whose codec, rate or channel count
// it could not learn; those are audio without parameters, not no audio.
AppError no_usable_stream(const AVFormatContext* fmt) {
  for (unsigned i = 0; i < fmt->nb_streams; ++i)
    if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
      return AppError("Parâmetros de áudio ausentes no arquivo baixado.");
  return AppError("Nenhuma faixa de áudio encontrada no arquivo baixado.");
}

AppError decode_error(int error) {
  return AppError("Erro ao decodificar o áudio: " + describe_ffmpeg_error(error));
}

AppError too_long(std::chrono::milliseconds max_length) {
  return AppError("O áudio baixado dura mais do que o esperado para a faixa (limite de " +
                  clock_text(max_length) + ").");
}

AppError too_short(std::chrono::milliseconds min_length) {
  return AppError("O áudio baixado dura menos do que o esperado para a faixa (mínimo de " +
                  clock_text(min_length) + ").");
}

// The length the container states, when it states one of its own rather
// than a guess from the bit rate.
std::optional<std::chrono::milliseconds> stated_length(const AVFormatContext* fmt,
                                                       const AVStream* st) {
  if (fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return std::nullopt;
  std::int64_t ms = 0;
  if (st->duration > 0)
    ms = av_rescale_q(st->duration, st->time_base, AVRational{1, 1000});
  else if (fmt->duration > 0)
    ms = av_rescale(fmt->duration, 1000, AV_TIME_BASE);
  if (ms <= 0) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

// Hands decoded samples to the sink one block at a time and keeps count, so
// that a stream longer than it claims is stopped at the limit all the same.
class BlockFeed {
 public:
  BlockFeed(const PcmSink& sink, const PlayBounds& bounds)
      : sink_(sink), max_length_(bounds.longest), min_length_(bounds.shortest) {}

  // Takes every frame the decoder has ready; malformed data is dropped.
  Result<void> drain_decoder(AVCodecContext* dec, AVFrame* frame) {
    for (;;) {
      const int ret = avcodec_receive_frame(dec, frame);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return ok();
      if (ret < 0 && ends_decoding(ret)) return decode_error(ret);
      if (ret < 0) continue;
      auto appended = converter_.append(frame, samples_);
      av_frame_unref(frame);
      ORVALE_TRY(appended);
      ORVALE_TRY(deliver());
    }
  }

  Result<void> finish() {
    ORVALE_TRY(converter_.drain(samples_));
    ORVALE_TRY(deliver());
    if (frames_ == 0) return AppError("O áudio baixado não contém nenhuma amostra decodificável.");
    const auto rate = static_cast<std::uint64_t>(converter_.sample_rate());
    if (min_length_ && frames_ * 1000 < static_cast<std::uint64_t>(min_length_->count()) * rate)
      return too_short(*min_length_);
    return ok();
  }

 private:
  Result<void> deliver() {
    const auto channels = static_cast<std::size_t>(converter_.channels());
    if (samples_.empty() || channels == 0) return ok();
    const std::size_t frames = samples_.size() / channels;
    frames_ += frames;
    const auto rate = static_cast<std::uint32_t>(converter_.sample_rate());
    if (max_length_ && frames_ > static_cast<std::uint64_t>(max_length_->count()) * rate / 1000)
      return too_long(*max_length_);
    ORVALE_TRY(sink_(PcmBlock{samples_.data(), frames, rate, static_cast<std::uint8_t>(channels)}));
    samples_.clear();
    return ok();
  }

  const PcmSink& sink_;
  std::optional<std::chrono::milliseconds> max_length_;
  std::optional<std::chrono::milliseconds> min_length_;
  S16Converter converter_;
  std::vector<std::int16_t> samples_;
  std::uint64_t frames_ = 0;
};

// A source opened by FFmpeg through its descriptor, its audio stream chosen
// and every other stream discarded. Stays where it is made: FFmpeg's reader
// holds the address of `reader`.
struct OpenInput {
  SourceReader reader;
  std::unique_ptr<AVIOContext, IoContextDeleter> io;
  std::unique_ptr<AVFormatContext, FormatDeleter> fmt;
  int stream_index = -1;

  AVStream* stream() const { return fmt->streams[stream_index]; }
};

Result<std::unique_ptr<OpenInput>> open_input(const SourceFile& source) {
  auto in = std::make_unique<OpenInput>();
  in->reader.source = &source;

  auto* io_buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (!io_buffer) return probe_error(in->reader, AVERROR(ENOMEM));
  in->io.reset(avio_alloc_context(io_buffer, kIoBufferSize, 0, &in->reader, read_source, nullptr,
                                  seek_in_source));
  if (!in->io) {
    av_free(io_buffer);
    return probe_error(in->reader, AVERROR(ENOMEM));
  }

  AVFormatContext* raw_fmt = avformat_alloc_context();
  if (!raw_fmt) return probe_error(in->reader, AVERROR(ENOMEM));
  raw_fmt->pb = in->io.get();
  raw_fmt->io_open = refuse_other_resources;
  // On failure avformat_open_input frees the context itself.
  int ret = avformat_open_input(&raw_fmt, probe_hint(source.path()).c_str(), nullptr, nullptr);
  if (ret < 0) return probe_error(in->reader, ret);
  in->fmt.reset(raw_fmt);
  ret = avformat_find_stream_info(in->fmt.get(), nullptr);
  if (ret < 0) return probe_error(in->reader, ret);

  in->stream_index = av_find_best_stream(in->fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (in->stream_index < 0) return no_usable_stream(in->fmt.get());
  if (in->stream()->codecpar->codec_id == AV_CODEC_ID_NONE)
    return AppError("Parâmetros de áudio ausentes no arquivo baixado.");
  for (unsigned i = 0; i < in->fmt->nb_streams; ++i)
    if (static_cast<int>(i) != in->stream_index) in->fmt->streams[i]->discard = AVDISCARD_ALL;
  return in;
}

// What the packets of the chosen stream hold, counted as they are read.
class PacketTally {
 public:
  explicit PacketTally(const AVStream* stream)
      : time_base_(stream->time_base),
        mpeg_audio_(stream->codecpar->codec_id == AV_CODEC_ID_MP1 ||
                    stream->codecpar->codec_id == AV_CODEC_ID_MP2 ||
                    stream->codecpar->codec_id == AV_CODEC_ID_MP3) {}

  void count(const AVPacket& packet) {
    bytes_ += static_cast<std::uint64_t>(packet.size);
    if (packet.duration > 0) ticks_ += packet.duration;
    if (!mpeg_audio_) return;
    const auto header = read_mpeg_frame_header(std::string_view(
        reinterpret_cast<const char*>(packet.data), static_cast<std::size_t>(packet.size)));
    if (header && header->kbps > 0) {
      kbps_sum_ += header->kbps;
      ++frames_;
    }
  }

  void fill(StreamFacts& facts) const {
    facts.audio_bytes = bytes_;
    facts.play_time =
        std::chrono::milliseconds(av_rescale_q(ticks_, time_base_, AVRational{1, 1000}));
    if (frames_ > 0) facts.frame_kbps = kbps_sum_ / static_cast<double>(frames_);
  }

 private:
  AVRational time_base_;
  bool mpeg_audio_;
  std::uint64_t bytes_ = 0;
  std::int64_t ticks_ = 0;
  double kbps_sum_ = 0;
  std::uint64_t frames_ = 0;
};

StreamFacts format_of(const OpenInput& in) {
  StreamFacts facts;
  facts.container = in.fmt->iformat->name;
  facts.codec = avcodec_get_name(in.stream()->codecpar->codec_id);
  return facts;
}

}  // namespace

namespace {

Result<void> decode_opened(const OpenInput& input, const PcmSink& sink, const PlayBounds& bounds,
                           StreamFacts* facts);

}  // namespace

Result<void> decode_pcm_blocks(const SourceFile& source, const PcmSink& sink,
                               const PlayBounds& bounds) {
  ORVALE_ASSIGN(const auto in, open_input(source));
  return decode_opened(*in, sink, bounds, nullptr);
}

Result<void> decode_and_inspect(const SourceFile& source, const PcmSink& sink,
                                const PlayBounds& bounds, const FormatGate& gate,
                                StreamFacts& facts) {
  ORVALE_ASSIGN(const auto in, open_input(source));
  if (gate) ORVALE_TRY(gate(format_of(*in)));
  return decode_opened(*in, sink, bounds, &facts);
}

namespace {

Result<void> decode_opened(const OpenInput& input, const PcmSink& sink, const PlayBounds& bounds,
                           StreamFacts* facts) {
  const OpenInput* const in = &input;
  const auto& max_length = bounds.longest;
  AVFormatContext* const fmt = in->fmt.get();
  const int stream_index = in->stream_index;
  AVStream* stream = in->stream();
  int ret = 0;

  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return decoder_error(AVERROR_DECODER_NOT_FOUND);
  std::unique_ptr<AVCodecContext, CodecDeleter> dec(avcodec_alloc_context3(codec));
  if (!dec) return decoder_error(AVERROR(ENOMEM));
  ret = avcodec_parameters_to_context(dec.get(), stream->codecpar);
  if (ret >= 0) ret = avcodec_open2(dec.get(), codec, nullptr);
  if (ret < 0) return decoder_error(ret);

  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  if (!packet || !frame) return decode_error(AVERROR(ENOMEM));

  if (const auto stated = stated_length(fmt, stream); max_length && stated && *stated > *max_length)
    return too_long(*max_length);

  BlockFeed feed(sink, bounds);
  PacketTally tally(stream);
  for (;;) {
    ret = av_read_frame(fmt, packet.get());
    // FFmpeg may end a stream at a read that failed, as if it ended there.
    if (ret == AVERROR_EOF && in->reader.failed) return read_error(in->reader);
    if (ret == AVERROR_EOF) break;
    if (ret < 0) return reading_error(in->reader, ret);
    if (packet->stream_index != stream_index) {
      av_packet_unref(packet.get());
      continue;
    }
    if (facts) tally.count(*packet);
    ret = avcodec_send_packet(dec.get(), packet.get());
    av_packet_unref(packet.get());
    if (ret < 0 && ends_decoding(ret)) return decode_error(ret);
    ORVALE_TRY(feed.drain_decoder(dec.get(), frame.get()));
  }
  // Frames the decoder still holds back.
  ret = avcodec_send_packet(dec.get(), nullptr);
  if (ret < 0 && ends_decoding(ret)) return decode_error(ret);
  ORVALE_TRY(feed.drain_decoder(dec.get(), frame.get()));
  ORVALE_TRY(feed.finish());
  if (facts) {
    *facts = format_of(*in);
    tally.fill(*facts);
  }
  return ok();
}

}  // namespace

Result<void> decode_pcm_blocks(const std::filesystem::path& path, const PcmSink& sink,
                               std::optional<std::chrono::milliseconds> max_length) {
  ORVALE_ASSIGN(const SourceFile source, SourceFile::open(path));
  return decode_pcm_blocks(source, sink, {std::nullopt, max_length});
}

Result<PcmAudio> decode_to_pcm(const std::filesystem::path& path) {
  PcmAudio pcm;
  ORVALE_TRY(decode_pcm_blocks(path, [&pcm](const PcmBlock& block) -> Result<void> {
    pcm.samples.insert(pcm.samples.end(), block.samples,
                       block.samples + block.frames * block.channels);
    pcm.sample_rate = block.sample_rate;
    pcm.channels = block.channels;
    return ok();
  }));
  return pcm;
}

}  // namespace orvale_app_lib::download::audio
