#include "download/audio/encode.h"

namespace orvale_app_lib::download::audio {

Result<std::vector<unsigned char>> encode_mp3(const PcmAudio&, std::uint32_t) {
  return AppError("not built yet");
}

}  // namespace orvale_app_lib::download::audio
