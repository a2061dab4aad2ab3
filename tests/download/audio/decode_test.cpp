/*
 * Tests decode_to_pcm and decode_pcm_blocks on audio generated into a temporary folder. A
 * parametrized test decodes tones in several containers and codecs and checks sample rate, channel
 * count, length and interleaving. Helpers then forge damaged input, namely overwritten AAC data,
 * bare WAV headers and a FLAC header with its length cleared, to check each failure message, the
 * skipping of bad packets, block-by-block delivery, the length limit, and that a playlist is not
 * followed to the file it names.
 */
#include "download/audio/decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "download/media_fixture.h"
#include "support/test_support.h"

namespace audio = orvale_app_lib::download::audio;
using orvale_test::TempDir;
using orvale_test::Tone;

namespace {

// The tolerance is counted in frames, one sample per channel.
struct DecodeCase {
  const char* file;
  Tone tone;
  // AAC gains and loses a little at its edges; the others are exact.
  long tolerance_frames;
};

class DecodesEachFormat : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesEachFormat, ToInterleavedSixteenBitSamplesOfTheWholeStream) {
  const DecodeCase& c = GetParam();
  TempDir dir;
  orvale_test::write_tone(dir / c.file, c.tone);

  auto pcm = audio::decode_to_pcm(dir / c.file);
  ASSERT_TRUE(pcm.ok()) << pcm.error().message;
  EXPECT_EQ(pcm->sample_rate, static_cast<unsigned>(c.tone.sample_rate));
  EXPECT_EQ(pcm->channels, c.tone.channels);
  // The sample count must be a whole number of frames.
  ASSERT_EQ(pcm->samples.size() % c.tone.channels, 0u);
  const long frames = static_cast<long>(pcm->samples.size() / c.tone.channels);
  // Expected frames are seconds times sample rate: for mono.flac, 1.5 × 22050 = 33075.
  EXPECT_NEAR(frames, c.tone.seconds * c.tone.sample_rate, c.tolerance_frames);

  // Interleaved: the channels carry different pitches, so the second channel
  // crosses zero about twice as often as the first.
  if (c.tone.channels == 2) {
    // Sample i is compared with i-2, the same channel one frame earlier, and i % 2 picks the
    // channel the sign change belongs to.
    int crossings[2] = {0, 0};
    for (std::size_t i = 4; i < pcm->samples.size(); ++i)
      if ((pcm->samples[i - 2] < 0) != (pcm->samples[i] < 0)) ++crossings[i % 2];
    EXPECT_NEAR(double(crossings[1]) / crossings[0], 2.0, 0.1);
  }
}

// AAC is allowed 1024 frames, the size of one AAC frame; the lossless cases must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Audio, DecodesEachFormat,
    testing::Values(DecodeCase{"a.flac", {"flac", "flac", 2, 44100, 1.0}, 0},
                    DecodeCase{"a.m4a", {"ipod", "aac", 2, 44100, 1.0}, 1024},
                    DecodeCase{"a.wav", {"wav", "pcm_s16le", 2, 48000, 1.0}, 0},
                    DecodeCase{"mono.flac", {"flac", "flac", 1, 22050, 1.5}, 0},
                    // No extension: the probe goes by content alone.
                    DecodeCase{"no-extension", {"flac", "flac", 2, 44100, 0.5}, 0},
                    // A misleading extension is only a hint.
                    DecodeCase{"really-flac.m4a", {"flac", "flac", 2, 44100, 0.5}, 0}));

// Binary mode writes the bytes unchanged.
void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Overwrites coded audio of an M4A (from `offset` into its media data) with
// bytes no AAC frame is made of.
void scribble_over_audio(const std::filesystem::path& path, std::size_t offset, std::size_t count) {
  std::string bytes = orvale_test::read_text(path);
  // The box size is the four big-endian bytes just before "mdat"; it counts from the size field,
  // so the box ends at mdat - 4 + size.
  const std::size_t mdat = bytes.find("mdat");
  ASSERT_NE(mdat, std::string::npos);
  const std::size_t from = mdat + 8 + offset;
  std::size_t box_size = 0;
  for (std::size_t i = mdat - 4; i < mdat; ++i)
    box_size = box_size << 8 | static_cast<unsigned char>(bytes[i]);
  const std::size_t end = mdat - 4 + box_size;
  // npos means overwrite up to the box's end; any other count is cut off at that end.
  const std::size_t to = count == std::string::npos ? end : std::min(end, from + count);
  for (std::size_t i = from; i < to; ++i) bytes[i] = static_cast<char>(0xFF);
  write_bytes(path, bytes);
}

// A WAV header whose data chunk holds `data_bytes` of silence; format tag 1
// is PCM.
std::string wav_with_data(std::uint32_t data_bytes, std::uint16_t format_tag = 1) {
  // le(v, n) gives v's lowest n bytes, least significant first: le(16, 4) gives 10 00 00 00.
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
  };
  // The RIFF size is 36 plus the data: 4 for "WAVE", 24 for the fmt chunk and 8 for the data chunk
  // header. The fmt chunk states 2 channels, 44100 Hz, 176400 bytes per second, a 4-byte frame and
  // 16 bits.
  return "RIFF" + le(36 + data_bytes, 4) + "WAVEfmt " + le(16, 4) + le(format_tag, 2) + le(2, 2) +
         le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(data_bytes, 4) +
         std::string(data_bytes, '\0');
}

TEST(DecodeToPcm, FailuresCarryTheirOwnMessage) {
  TempDir dir;
  write_bytes(dir / "notes.bin", std::string(4096, 'x'));
  orvale_test::write_video_only(dir / "video.mkv");
  write_bytes(dir / "empty.wav", wav_with_data(0));
  write_bytes(dir / "unknown-codec.wav", wav_with_data(4096, 0x7A7A));
  orvale_test::write_tone(dir / "scribbled.m4a", {"ipod", "aac", 2, 44100, 0.5});
  // The whole media box is overwritten, so no packet decodes at all.
  scribble_over_audio(dir / "scribbled.m4a", 0, std::string::npos);

  struct Case {
    const char* file;
    std::string message;
  } cases[] = {
      {"missing.flac", "O arquivo ou a pasta não existe"},
      {"notes.bin", "Formato de áudio não reconhecido: dados inválidos ou corrompidos no áudio"},
      {"video.mkv", "Nenhuma faixa de áudio encontrada no arquivo baixado."},
      {"unknown-codec.wav", "Parâmetros de áudio ausentes no arquivo baixado."},
      {"empty.wav", "O áudio baixado não contém nenhuma amostra decodificável."},
      {"scribbled.m4a", "O áudio baixado não contém nenhuma amostra decodificável."},
  };
  for (const Case& c : cases) {
    auto pcm = audio::decode_to_pcm(dir / c.file);
    ASSERT_FALSE(pcm.ok()) << c.file;
    EXPECT_EQ(pcm.error().message, c.message) << c.file;
  }
}

TEST(DecodeToPcm, SkipsMalformedPacketsAndKeepsTheRest) {
  TempDir dir;
  const Tone tone{"ipod", "aac", 2, 44100, 2.0};
  orvale_test::write_tone(dir / "a.m4a", tone);
  // The packets in the scribbled part no longer decode.
  scribble_over_audio(dir / "a.m4a", 8000, 4000);

  auto pcm = audio::decode_to_pcm(dir / "a.m4a");
  ASSERT_TRUE(pcm.ok()) << pcm.error().message;
  // Samples divided by 2 channels and 44100 Hz; more than 1 of the 2 seconds must survive.
  const double seconds = double(pcm->samples.size()) / 2 / 44100;
  EXPECT_GT(seconds, 1.0);
  EXPECT_LT(seconds, 2.1);
}

// FLAC's STREAMINFO with its total sample count zeroed: "unknown", as a
// stream written without seeking back says.
void forget_stated_length(const std::filesystem::path& flac) {
  std::string bytes = orvale_test::read_text(flac);
  ASSERT_EQ(bytes.substr(0, 4), "fLaC");
  // After the 4-byte "fLaC" mark and the 4-byte block header, the 36-bit total sample count takes
  // the low four bits of byte 21 and bytes 22 to 25.
  bytes[21] = static_cast<char>(bytes[21] & 0xF0);
  for (int i = 22; i < 26; ++i) bytes[i] = 0;
  write_bytes(flac, bytes);
}

TEST(DecodePcmBlocks, HandsOverSmallBlocksOfTheWholeStream) {
  TempDir dir;
  orvale_test::write_tone(dir / "a.flac", {"flac", "flac", 2, 44100, 3.0});
  std::size_t frames = 0, largest = 0;
  // Returning ok() asks for the next block.
  auto decoded = audio::decode_pcm_blocks(dir / "a.flac", [&](const audio::PcmBlock& b) {
    EXPECT_EQ(b.channels, 2);
    EXPECT_EQ(b.sample_rate, 44100u);
    frames += b.frames;
    largest = std::max(largest, b.frames);
    return orvale_app_lib::ok();
  });
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  // Exactly 3 × 44100 = 132300 frames over all blocks, and no single block larger than 65536
  // frames.
  EXPECT_EQ(frames, 3u * 44100);
  EXPECT_LE(largest, 65536u);
}

// A few kilobytes of constant FLAC frames play for as long as they like.
TEST(DecodePcmBlocks, StopsAtTheLengthLimit) {
  TempDir dir;
  orvale_test::write_tone(dir / "stated.flac", {"flac", "flac", 2, 44100, 20.0, 0, true});
  orvale_test::write_tone(dir / "unstated.flac", {"flac", "flac", 2, 44100, 20.0, 0, true});
  forget_stated_length(dir / "unstated.flac");
  // Under 64 KiB for 20 seconds of audio, so file size alone cannot cap the decoded length.
  ASSERT_LT(std::filesystem::file_size(dir / "unstated.flac"), 64u * 1024);
  for (const char* file : {"stated.flac", "unstated.flac"}) {
    std::size_t frames = 0;
    auto decoded = audio::decode_pcm_blocks(
        dir / file,
        [&](const audio::PcmBlock& b) {
          frames += b.frames;
          return orvale_app_lib::ok();
        },
        std::chrono::seconds(3));
    ASSERT_FALSE(decoded.ok()) << file;
    EXPECT_EQ(decoded.error().message,
              "O áudio baixado dura mais do que o esperado para a faixa (limite de 0:03).")
        << file;
    EXPECT_LE(frames, 3u * 44100) << file;
  }
  // Within the limit it decodes whole.
  auto whole = audio::decode_pcm_blocks(
      dir / "unstated.flac", [](const audio::PcmBlock&) { return orvale_app_lib::ok(); },
      std::chrono::seconds(21));
  EXPECT_TRUE(whole.ok()) << whole.error().message;
}

// A playlist naming another file must not get that file decoded in its place.
TEST(DecodeToPcm, OpensNothingButTheFileItself) {
  TempDir dir;
  orvale_test::write_tone(dir / "elsewhere.flac", {"flac", "flac", 2, 44100, 0.5});
  write_bytes(dir / "list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" +
                                     (dir / "elsewhere.flac").string() + "\n#EXT-X-ENDLIST\n");
  // The playlist names an existing, decodable file; decoding it must still fail.
  auto pcm = audio::decode_to_pcm(dir / "list.m3u8");
  EXPECT_FALSE(pcm.ok()) << "decoded the file the playlist names";
}

}  // namespace
