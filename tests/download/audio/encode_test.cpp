/*
 * Checks the MP3 encoder against LAME and TagLib using synthetic sine tones. encode_mp3's output
 * is written to disk and read back through TagLib to confirm its bitrate, channel count, sample
 * rate and length. Mp3Encoder is fed in blocks of varying sizes and must produce the same bytes as
 * one LAME call over the whole PCM. Settings LAME refuses must come back as the expected message.
 */
#include "download/audio/encode.h"

#include <gtest/gtest.h>
#include <lame/lame.h>
#include <taglib/mpegfile.h>

#include <cmath>
#include <fstream>

#include "support/test_support.h"

namespace audio = orvale_app_lib::download::audio;
using orvale_test::TempDir;

namespace {

// Builds interleaved 16-bit PCM in which channel c is a sine at 330·(c+1) Hz with amplitude 9000,
// so the two channels differ. Frames are seconds·rate truncated: 1.5 s at 44100 Hz gives 66150
// frames, which is 132300 samples in stereo.
audio::PcmAudio tone(int channels, std::uint32_t rate, double seconds) {
  audio::PcmAudio pcm;
  pcm.channels = static_cast<std::uint8_t>(channels);
  pcm.sample_rate = rate;
  const auto frames = static_cast<std::size_t>(seconds * rate);
  pcm.samples.resize(frames * channels);
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm.samples[i * channels + c] =
          static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 330.0 * (c + 1) * double(i) / rate));
  return pcm;
}

// One MPEG-1 Layer III frame at 44.1 kHz, in milliseconds.
constexpr double kFrameMs = 1152 * 1000.0 / 44100;

// Zero-initialised when TagLib finds no audio properties, so every check against it then fails.
struct Encoded {
  int bitrate;
  int channels;
  int sample_rate;
  int length_ms;
};

// TagLib opens a path, not a buffer, so the bytes go to a temporary file first.
Encoded read_back(const std::vector<unsigned char>& mp3) {
  TempDir dir;
  const auto path = dir / "out.mp3";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
  TagLib::MPEG::File file(path.c_str());
  const auto* props = file.audioProperties();
  if (!props) return {};
  return {props->bitrate(), props->channels(), props->sampleRate(), props->lengthInMilliseconds()};
}

struct EncodeCase {
  int channels;
  std::uint32_t asked_kbps;
  int expected_kbps;
};

class EncodesAtConstantBitrate : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodesAtConstantBitrate, TheWholeSourceAtTheRateItAllows) {
  const EncodeCase& c = GetParam();
  const double seconds = 1.5;
  auto mp3 = audio::encode_mp3(tone(c.channels, 44100, seconds), c.asked_kbps);
  ASSERT_TRUE(mp3.ok()) << mp3.error().message;
  // Nothing but MPEG frames: no ID3 tag from LAME at either end.
  ASSERT_GE(mp3->size(), 4u);
  // A leading 0xFF is a frame sync byte, whereas an ID3v2 tag would start with "ID3".
  EXPECT_EQ((*mp3)[0], 0xFF);
  // An ID3v1 tag occupies the last 128 bytes and begins with "TAG".
  EXPECT_NE(std::string(mp3->end() - 128, mp3->end()).substr(0, 3), "TAG");

  const Encoded out = read_back(*mp3);
  EXPECT_EQ(out.bitrate, c.expected_kbps);
  EXPECT_EQ(out.channels, c.channels);
  EXPECT_EQ(out.sample_rate, 44100);
  // The length may differ from the source by up to one frame, about 26.12 ms.
  EXPECT_NEAR(out.length_ms, seconds * 1000, kFrameMs);
}

// Asking for 160 or 0 kbps is expected to yield 320 kbps; every other case keeps the rate it asks
// for.
INSTANTIATE_TEST_SUITE_P(Rates, EncodesAtConstantBitrate,
                         testing::Values(EncodeCase{2, 128, 128}, EncodeCase{2, 192, 192},
                                         EncodeCase{2, 256, 256}, EncodeCase{2, 160, 320},
                                         EncodeCase{2, 0, 320}, EncodeCase{2, 320, 320},
                                         // One channel stays one channel, at full length.
                                         EncodeCase{1, 320, 320}));

// The whole PCM through LAME in one call and one flush, as the program
// encoded before it fed LAME block by block.
std::vector<unsigned char> one_call_encode(const audio::PcmAudio& pcm, int kbps) {
  lame_global_flags* gf = lame_init();
  lame_set_num_channels(gf, pcm.channels);
  lame_set_in_samplerate(gf, static_cast<int>(pcm.sample_rate));
  lame_set_brate(gf, kbps);
  lame_set_quality(gf, 0);
  lame_init_params(gf);
  const std::size_t n = pcm.samples.size();
  // Sized at ceil(1.25·n) + 7200 bytes, the worst-case output bound LAME gives for n samples.
  std::vector<unsigned char> mp3(n + (n + 3) / 4 + 7200);
  auto* at = const_cast<short*>(pcm.samples.data());
  const int frames = static_cast<int>(n / pcm.channels);
  // Mono PCM is one plain channel, so the same pointer is passed as both left and right.
  int written =
      pcm.channels == 2
          ? lame_encode_buffer_interleaved(gf, at, frames, mp3.data(), static_cast<int>(mp3.size()))
          : lame_encode_buffer(gf, at, at, frames, mp3.data(), static_cast<int>(mp3.size()));
  // The flush writes after the bytes already produced, into whatever room is left in the buffer.
  written +=
      lame_encode_flush_nogap(gf, mp3.data() + written, static_cast<int>(mp3.size()) - written);
  lame_close(gf);
  mp3.resize(static_cast<std::size_t>(written));
  return mp3;
}

TEST(Mp3Encoder, FedInBlocksGivesTheBytesOfOneCall) {
  struct Case {
    int channels;
    std::uint32_t rate;
    std::uint32_t kbps;
  } cases[] = {{2, 44100, 320}, {1, 44100, 320}, {2, 48000, 192}, {1, 22050, 128}};
  // Block sizes as decoders hand them over, and odd ones besides.
  const std::size_t blocks[] = {4096, 1, 1152, 577, 1024, 9000};
  for (const Case& c : cases) {
    const audio::PcmAudio pcm = tone(c.channels, c.rate, 2.3);
    auto encoder = audio::Mp3Encoder::open(pcm.channels, pcm.sample_rate, c.kbps);
    ASSERT_TRUE(encoder.ok()) << encoder.error().message;
    std::vector<unsigned char> fed;
    const std::size_t frames = pcm.samples.size() / c.channels;
    // Block sizes cycle through the blocks array, and the last block is clipped to the frames that
    // remain.
    for (std::size_t done = 0, i = 0; done < frames; ++i) {
      const std::size_t count = std::min(blocks[i % std::size(blocks)], frames - done);
      ASSERT_TRUE((*encoder)->encode(pcm.samples.data() + done * c.channels, count, fed).ok());
      done += count;
    }
    ASSERT_TRUE((*encoder)->flush(fed).ok());
    const auto expected = one_call_encode(pcm, static_cast<int>(c.kbps));
    // Ensures the comparison is between real output and not two empty or near-empty buffers.
    ASSERT_GT(expected.size(), 10'000u);
    EXPECT_TRUE(fed == expected) << c.channels << " channels at " << c.rate << " Hz: " << fed.size()
                                 << " bytes against " << expected.size();
    auto whole = audio::encode_mp3(pcm, c.kbps);
    ASSERT_TRUE(whole.ok());
    EXPECT_TRUE(*whole == expected);
  }
}

TEST(EncodeMp3, RefusedSettingsGiveLamesCause) {
  struct Case {
    int channels;
    std::uint32_t rate;
    const char* message;
  } cases[] = {
      {6, 44100, "Configuração de canais inválida: erro"},
      {0, 44100, "Configuração de canais inválida: erro"},
      {2, 0, "Taxa de amostragem inválida: erro"},
  };
  for (const Case& c : cases) {
    // The rate is overwritten after the tone is built, so the samples exist even for a zero rate;
    // zero channels gives no samples at all.
    auto pcm = tone(c.channels, 8000, 0.1);
    pcm.sample_rate = c.rate;
    auto mp3 = audio::encode_mp3(pcm, 320);
    ASSERT_FALSE(mp3.ok()) << c.message;
    EXPECT_EQ(mp3.error().message, c.message);
  }
}

}  // namespace
