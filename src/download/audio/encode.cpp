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

std::string setting_cause(int code) {
  switch (code) {
    case -1:
      return "error";
    case -10:
      return "alloc failure";
    case -11:
      return "bad bitrate";
    case -12:
      return "bad sample frequency";
    case -13:
      return "internal error";
    default:
      return "error code=" + std::to_string(code);
  }
}

std::string encoding_cause(int code) {
  switch (code) {
    case -1:
      return "output buffer is insufficient for encoder output";
    case -2:
      return "alloc failure";
    case -3:
      return "attempt to use uninitialized encoder";
    case -4:
      return "psycho acoustic problems";
    default:
      return "error code=" + std::to_string(code);
  }
}

int constant_bitrate(std::uint32_t asked_kbps) {
  return asked_kbps == 128 || asked_kbps == 192 || asked_kbps == 256 ? static_cast<int>(asked_kbps)
                                                                     : 320;
}

class Encoder {
 public:
  Encoder() : gf_(lame_init()) {}
  ~Encoder() {
    if (gf_) lame_close(gf_);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  lame_global_flags* get() const { return gf_; }

 private:
  lame_global_flags* gf_;
};

int clamp_to_int(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }

}  // namespace

Result<std::vector<unsigned char>> encode_mp3(const PcmAudio& pcm, std::uint32_t bitrate_kbps) {
  Encoder encoder;
  lame_global_flags* gf = encoder.get();
  if (!gf) return AppError("Não foi possível iniciar o codificador MP3.");
  int code = lame_set_num_channels(gf, pcm.channels);
  if (code < 0) return AppError("Configuração de canais inválida: " + setting_cause(code));
  code = lame_set_in_samplerate(
      gf, static_cast<int>(std::min<std::uint32_t>(pcm.sample_rate, INT_MAX)));
  if (code < 0) return AppError("Taxa de amostragem inválida: " + setting_cause(code));
  code = lame_set_brate(gf, constant_bitrate(bitrate_kbps));
  if (code < 0) return AppError("Bitrate inválido: " + setting_cause(code));
  code = lame_set_quality(gf, 0);
  if (code < 0) return AppError("Qualidade inválida: " + setting_cause(code));
  code = lame_init_params(gf);
  if (code < 0) return AppError("Falha ao inicializar o codificador MP3: " + setting_cause(code));

  // LAME's worst case for the whole input, reserved once.
  const std::size_t n = pcm.samples.size();
  std::vector<unsigned char> mp3(n + (n + 3) / 4 + 7200);
  std::size_t written = 0;
  const std::size_t frames = n / pcm.channels;
  // LAME takes non-const input pointers but only reads them.
  auto* samples = const_cast<short*>(pcm.samples.data());
  for (std::size_t done = 0; done < frames;) {
    const std::size_t count = std::min(frames - done, kMaxFramesPerCall);
    short* at = samples + done * pcm.channels;
    const int room = clamp_to_int(mp3.size() - written);
    code = pcm.channels == 2 ? lame_encode_buffer_interleaved(gf, at, static_cast<int>(count),
                                                              mp3.data() + written, room)
                             : lame_encode_buffer(gf, at, at, static_cast<int>(count),
                                                  mp3.data() + written, room);
    if (code < 0) return AppError("Falha ao codificar MP3: " + encoding_cause(code));
    written += static_cast<std::size_t>(code);
    done += count;
  }
  code = lame_encode_flush_nogap(gf, mp3.data() + written, clamp_to_int(mp3.size() - written));
  if (code < 0) return AppError("Falha ao finalizar o MP3: " + encoding_cause(code));
  written += static_cast<std::size_t>(code);
  mp3.resize(written);
  return mp3;
}

}  // namespace orvale_app_lib::download::audio
