#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "download/audio/pcm_audio.h"
#include "download/audio/source_file.h"
#include "error/result.h"

namespace orvale_app_lib::download::audio {

// A run of decoded frames, interleaved; valid only during the sink's call.
// Every block of one stream has the same rate and channel count.
struct PcmBlock {
  const std::int16_t* samples = nullptr;
  std::size_t frames = 0;
  std::uint32_t sample_rate = 0;
  std::uint8_t channels = 0;
};

// Takes each block as it is decoded; a failure ends the decoding with it.
using PcmSink = std::function<Result<void>(const PcmBlock&)>;

// How long decoded audio may play; each bound only when given.
struct PlayBounds {
  std::optional<std::chrono::milliseconds> shortest;
  std::optional<std::chrono::milliseconds> longest;
};

// Decodes the default audio stream of a source as signed 16-bit PCM, handing
// it to `sink` block by block, so that memory does not grow with the length.
// Audio longer than `bounds.longest` fails as soon as it shows: from the
// container's own duration, or else once that much was decoded; audio shorter
// than `bounds.shortest` fails once all of it was decoded (whatever the
// container claims).
Result<void> decode_pcm_blocks(const SourceFile& source, const PcmSink& sink,
                               const PlayBounds& bounds = {});
// The same for the file at `path`, opened for it.
Result<void> decode_pcm_blocks(const std::filesystem::path& path, const PcmSink& sink,
                               std::optional<std::chrono::milliseconds> max_length = {});

// What a file's default audio stream is, read from its packets: the format
// and codec as FFmpeg names them, and how many bytes of audio play for how
// long.
struct StreamFacts {
  std::string container;  // the demuxer's name: "mp3", "wav", "flac", "ogg", "mov,mp4,…"
  std::string codec;      // "mp3", "mp2", "flac", "aac", "alac", "pcm_s16le", …
  std::uint64_t audio_bytes = 0;
  std::chrono::milliseconds play_time{0};  // the packets' own durations
  // MPEG audio only: the mean of its frames' header bit rates, in kbps.
  std::optional<double> frame_kbps;
};
// Told the container and codec once the source is opened, before any audio
// is decoded: a failure ends the decoding with it.
using FormatGate = std::function<Result<void>(const StreamFacts& format)>;
// decode_pcm_blocks, telling the stream's facts from the same reading into
// `facts`, once `gate` has let the format through.
Result<void> decode_and_inspect(const SourceFile& source, const PcmSink& sink,
                                const PlayBounds& bounds, const FormatGate& gate,
                                StreamFacts& facts);

// The whole stream in memory; for short sources only.
Result<PcmAudio> decode_to_pcm(const std::filesystem::path& path);

}  // namespace orvale_app_lib::download::audio
