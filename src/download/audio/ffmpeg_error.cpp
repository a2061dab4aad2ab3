#include "download/audio/ffmpeg_error.h"

#include <cerrno>

#include "error/cause_text.h"

extern "C" {
#include <libavutil/error.h>
}

namespace orvale_app_lib::download::audio {

std::string describe_ffmpeg_error(int error) {
  // A system error inside FFmpeg reads as the same error elsewhere.
  if (auto cause = cause_of_errno(AVUNERROR(error))) return cause_text(*cause);
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  if (error == AVERROR_INVALIDDATA) return std::string("malformed stream: ") + text;
  if (error == AVERROR_PATCHWELCOME || error == AVERROR(ENOSYS) ||
      error == AVERROR_DECODER_NOT_FOUND || error == AVERROR_DEMUXER_NOT_FOUND)
    return std::string("unsupported feature: ") + text;
  return text;
}

}  // namespace orvale_app_lib::download::audio
