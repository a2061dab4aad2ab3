#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvale_app_lib::download::audio {

// What the four-byte header of one MPEG audio frame says.
struct MpegFrameHeader {
  int layer = 0;           // 1, 2 or 3
  std::uint32_t kbps = 0;  // 0 for a free-format frame
};

// Nothing when the bytes do not start with a valid frame header.
std::optional<MpegFrameHeader> read_mpeg_frame_header(std::string_view bytes);

}  // namespace orvale_app_lib::download::audio
