#pragma once

#include <cstdint>
#include <optional>

namespace orvale_app_lib::download {

// The MP3 bit rate (kbps) for a source of this audio bit rate: never far
// above what the source holds, 320 when it is not known.
std::uint32_t plan_mp3_bitrate(std::optional<std::uint32_t> source_kbps);

}  // namespace orvale_app_lib::download
