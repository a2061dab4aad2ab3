#include "download/audio/decode.h"

namespace orvale_app_lib::download::audio {

Result<PcmAudio> decode_to_pcm(const std::filesystem::path&) { return AppError("not built yet"); }

}  // namespace orvale_app_lib::download::audio
