/*
 * Parses the first four bytes of an MPEG audio frame. It checks the sync bits and rejects reserved
 * version, layer, rate and frequency fields, then looks up the bit rate in a table chosen by
 * version and indexed by layer and rate index.
 */
#include "download/audio/mpeg_frame.h"

#include <array>

namespace orvale_app_lib::download::audio {

namespace {

// By bit-rate index 1 to 14; MPEG-2 and 2.5 share their tables.
constexpr std::array<std::array<std::uint16_t, 15>, 3> kMpeg1Kbps = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
}};
// MPEG-2 and 2.5 use this table, and their layers 2 and 3 share a row; index 0 is free format and
// so gives 0 kbps.
constexpr std::array<std::array<std::uint16_t, 15>, 3> kMpeg2Kbps = {{
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
}};

std::uint8_t byte_at(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

}  // namespace

std::optional<MpegFrameHeader> read_mpeg_frame_header(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const std::uint8_t b1 = byte_at(bytes, 1), b2 = byte_at(bytes, 2);
  // The sync is the first byte all ones plus the top three bits of the second byte.
  if (byte_at(bytes, 0) != 0xFF || (b1 & 0xE0) != 0xE0) return std::nullopt;
  const int version = (b1 >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
  const int layer_bits = (b1 >> 1) & 3;
  const int rate_index = (b2 >> 4) & 15;
  const int frequency_index = (b2 >> 2) & 3;
  // Example: b1 = 0xFB gives version 3 (MPEG-1) and layer bits 1 (layer 3); b2 = 0x90 gives rate
  // index 9 and frequency index 0, so kMpeg1Kbps[2][9] = 128 kbps.
  if (version == 1 || layer_bits == 0 || rate_index == 15 || frequency_index == 3)
    return std::nullopt;

  MpegFrameHeader header;
  // Layer bits 3, 2 and 1 stand for layers 1, 2 and 3, so layer - 1 picks the table row.
  header.layer = 4 - layer_bits;
  const auto& table = version == 3 ? kMpeg1Kbps : kMpeg2Kbps;
  header.kbps =
      table[static_cast<std::size_t>(header.layer - 1)][static_cast<std::size_t>(rate_index)];
  return header;
}

}  // namespace orvale_app_lib::download::audio
