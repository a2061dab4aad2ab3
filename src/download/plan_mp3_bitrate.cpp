/*
 * Picks the MP3 step at or above a known source rate: a 150 kbps source gives 192.
 */
#include "download/plan_mp3_bitrate.h"

namespace orvale_app_lib::download {

std::uint32_t plan_mp3_bitrate(std::optional<std::uint32_t> source_kbps) {
  if (!source_kbps) return 320;
  if (*source_kbps <= 112) return 128;
  if (*source_kbps <= 160) return 192;
  if (*source_kbps <= 224) return 256;
  return 320;
}

}  // namespace orvale_app_lib::download
