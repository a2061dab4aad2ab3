/*
 * Encodes 16-bit PCM to constant-bitrate MP3 with LAME. Mp3Encoder::open configures one LAME
 * handle, which the encoder owns and closes when destroyed. encode then appends MP3 bytes to a
 * caller's vector for any number of sample runs, and flush appends the frames LAME still holds, so
 * flush comes last. Each append first reserves LAME's worst-case room and then trims back to what
 * was written, leaving earlier bytes untouched. encode_mp3 runs open, one encode and flush over a
 * whole PcmAudio held in memory.
 */
#include "download/audio/encode.h"

#include <lame/lame.h>

#include <algorithm>
#include <climits>
#include <string>

namespace orvale_app_lib::download::audio {

namespace {

// LAME's frame counts and buffer sizes are ints; a source longer than this
// many frames (about 1.7 hours of 44.1 kHz audio) goes in several calls.
constexpr std::size_t kMaxFramesPerCall = std::size_t{1} << 28;

// LAME's return codes in the program's words: its own texts are English.
std::string setting_cause(int code) {
  switch (code) {
    case -1:
      return "erro";
    case -10:
      return "falta de memória";
    case -11:
      return "bitrate não suportado";
    case -12:
      return "taxa de amostragem não suportada";
    case -13:
      return "erro interno";
    default:
      return "código de erro " + std::to_string(code);
  }
}

std::string encoding_cause(int code) {
  switch (code) {
    case -1:
      return "espaço de saída insuficiente";
    case -2:
      return "falta de memória";
    case -3:
      return "codificador não iniciado";
    case -4:
      return "falha no modelo psicoacústico";
    default:
      return "código de erro " + std::to_string(code);
  }
}

// Only 128, 192 and 256 pass through unchanged; any other asked rate, including 0, becomes 320, so
// 160 gives 320.
int constant_bitrate(std::uint32_t asked_kbps) {
  return asked_kbps == 128 || asked_kbps == 192 || asked_kbps == 256 ? static_cast<int>(asked_kbps)
                                                                     : 320;
}

// Sizes above INT_MAX are passed as INT_MAX, so LAME is told of less room than was reserved
// instead of getting a wrapped negative count.
int clamp_to_int(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }

// LAME's worst case for one call of `samples` samples.
std::size_t output_room(std::size_t samples) { return samples + (samples + 3) / 4 + 7200; }

}  // namespace

Result<std::unique_ptr<Mp3Encoder>> Mp3Encoder::open(std::uint8_t channels,
                                                     std::uint32_t sample_rate,
                                                     std::uint32_t bitrate_kbps) {
  lame_global_flags* gf = lame_init();
  if (!gf) return AppError("Não foi possível iniciar o codificador MP3.");
  // The encoder is made before any setting so that its destructor closes the LAME handle on each
  // early return below.
  std::unique_ptr<Mp3Encoder> encoder(new Mp3Encoder(gf, channels));
  int code = lame_set_num_channels(gf, channels);
  if (code < 0) return AppError("Configuração de canais inválida: " + setting_cause(code));
  code =
      lame_set_in_samplerate(gf, static_cast<int>(std::min<std::uint32_t>(sample_rate, INT_MAX)));
  if (code < 0) return AppError("Taxa de amostragem inválida: " + setting_cause(code));
  code = lame_set_brate(gf, constant_bitrate(bitrate_kbps));
  if (code < 0) return AppError("Bitrate inválido: " + setting_cause(code));
  // Quality 0 is LAME's slowest and most thorough setting.
  code = lame_set_quality(gf, 0);
  if (code < 0) return AppError("Qualidade inválida: " + setting_cause(code));
  code = lame_init_params(gf);
  if (code < 0) return AppError("Falha ao inicializar o codificador MP3: " + setting_cause(code));
  return encoder;
}

Mp3Encoder::~Mp3Encoder() { lame_close(gf_); }

Result<void> Mp3Encoder::encode(const std::int16_t* samples, std::size_t frames,
                                std::vector<unsigned char>& mp3) {
  // LAME takes non-const input pointers but only reads them.
  auto* at = const_cast<short*>(samples);
  for (std::size_t done = 0; done < frames;) {
    const std::size_t count = std::min(frames - done, kMaxFramesPerCall);
    const std::size_t start = mp3.size();
    // For example, 1152 stereo frames are 2304 samples, which reserves 2304 + 576 + 7200 = 10080
    // bytes after the existing output.
    mp3.resize(start + output_room(count * channels_));
    const int room = clamp_to_int(mp3.size() - start);
    // Two channels go in as interleaved samples; otherwise the same buffer is passed as both the
    // left and the right input.
    const int code =
        channels_ == 2
            ? lame_encode_buffer_interleaved(gf_, at, static_cast<int>(count), mp3.data() + start,
                                             room)
            : lame_encode_buffer(gf_, at, at, static_cast<int>(count), mp3.data() + start, room);
    if (code < 0) {
      // On failure the output goes back to what it held before this call, which drops the reserved
      // room and any bytes from earlier chunks of this call are kept.
      mp3.resize(start);
      return AppError("Falha ao codificar MP3: " + encoding_cause(code));
    }
    mp3.resize(start + static_cast<std::size_t>(code));
    // The pointer moves by samples, not frames: each frame holds channels_ samples.
    at += count * channels_;
    done += count;
  }
  return ok();
}

Result<void> Mp3Encoder::flush(std::vector<unsigned char>& mp3) {
  const std::size_t start = mp3.size();
  // output_room(0) is 7200 bytes, the room given for the frames LAME still holds back.
  mp3.resize(start + output_room(0));
  const int code =
      lame_encode_flush_nogap(gf_, mp3.data() + start, clamp_to_int(mp3.size() - start));
  if (code < 0) {
    mp3.resize(start);
    return AppError("Falha ao finalizar o MP3: " + encoding_cause(code));
  }
  mp3.resize(start + static_cast<std::size_t>(code));
  return ok();
}

Result<std::vector<unsigned char>> encode_mp3(const PcmAudio& pcm, std::uint32_t bitrate_kbps) {
  ORVALE_ASSIGN(auto encoder, Mp3Encoder::open(pcm.channels, pcm.sample_rate, bitrate_kbps));
  std::vector<unsigned char> mp3;
  // The frame count is the sample total divided by the channel count, so 88200 stereo samples give
  // 44100 frames.
  ORVALE_TRY(encoder->encode(pcm.samples.data(), pcm.samples.size() / pcm.channels, mp3));
  ORVALE_TRY(encoder->flush(mp3));
  return mp3;
}

}  // namespace orvale_app_lib::download::audio
