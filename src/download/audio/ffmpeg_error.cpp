/*
 * Maps FFmpeg error codes to Portuguese cause texts. Related codes share one phrase, and anything
 * unmatched falls back to a text that carries the raw code.
 */
#include "download/audio/ffmpeg_error.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace orvale_app_lib::download::audio {

std::string describe_ffmpeg_error(int error) {
  // AVERROR(EINVAL) is treated as bad input data, alongside FFmpeg's own invalid-data code.
  if (error == AVERROR_INVALIDDATA || error == AVERROR(EINVAL))
    return "dados inválidos ou corrompidos no áudio";
  if (error == AVERROR_PATCHWELCOME || error == AVERROR(ENOSYS) ||
      error == AVERROR_DECODER_NOT_FOUND || error == AVERROR_DEMUXER_NOT_FOUND)
    return "recurso de áudio não suportado";
  if (error == AVERROR(ENOMEM)) return "memória insuficiente";
  if (error == AVERROR_EOF) return "o arquivo acaba antes do fim do áudio";
  if (error == AVERROR(EPERM))
    return "o arquivo pede a leitura de outros arquivos ou endereços, o que não é permitido";
  if (error == AVERROR_BUG || error == AVERROR_BUG2) return "erro interno do decodificador";
  // Any code not matched above keeps its number in the text, so it can still be looked up.
  return "erro do decodificador (código " + std::to_string(error) + ")";
}

}  // namespace orvale_app_lib::download::audio
