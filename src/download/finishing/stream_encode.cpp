/*
 * Turns the source into an MP3 in one pass: decode_pcm_blocks hands each PCM block to
 * encode_block, which checks the stop flag, opens the encoder from the first block's channels and
 * sample rate, and appends the encoded bytes to pending. Pending is written out once it reaches
 * 256 KiB, and after decoding the encoder's flush adds its last bytes for one final write.
 */
#include "download/finishing/stream_encode.h"

#include <memory>
#include <vector>

#include "download/audio/decode.h"
#include "download/audio/encode.h"

namespace orvale_app_lib::download {

namespace {

// Encoded bytes gathered before one write.
constexpr std::size_t kWriteChunk = 256 * 1024;

}  // namespace

Result<void> encode_into(TemporaryFile& file, const audio::SourceFile& source,
                         std::uint32_t bitrate_kbps, const audio::PlayBounds& bounds,
                         const std::atomic<bool>& stop) {
  std::unique_ptr<audio::Mp3Encoder> encoder;
  std::vector<unsigned char> pending;
  pending.reserve(2 * kWriteChunk);
  const auto write_pending = [&]() -> Result<void> {
    auto written = file.write_all(pending.data(), pending.size());
    pending.clear();
    return written;
  };
  const audio::PcmSink encode_block = [&](const audio::PcmBlock& block) -> Result<void> {
    if (stop.load(std::memory_order_relaxed)) return AppError(kFinishingStopped);
    if (!encoder) {
      // Opened here rather than up front because the channel count and sample rate are known only
      // once a block arrives.
      ORVALE_ASSIGN(encoder,
                    audio::Mp3Encoder::open(block.channels, block.sample_rate, bitrate_kbps));
    }
    ORVALE_TRY(encoder->encode(block.samples, block.frames, pending));
    return pending.size() >= kWriteChunk ? write_pending() : ok();
  };
  ORVALE_TRY(audio::decode_pcm_blocks(source, encode_block, bounds));
  // A decoding that succeeds has handed over at least one block.
  ORVALE_TRY(encoder->flush(pending));
  return write_pending();
}

}  // namespace orvale_app_lib::download
