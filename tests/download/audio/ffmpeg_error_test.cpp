#include "download/audio/ffmpeg_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "download/audio/decode.h"
#include "download/media_fixture.h"
#include "support/fault_drive.h"

extern "C" {
#include <libavutil/error.h>
}

namespace audio = orvale_app_lib::download::audio;
using orvale_test::FaultDrive;

namespace {

// The decoder's answers in the program's words: neither FFmpeg's English nor
// a drive's cause for what the decoder did (EINVAL is no refused name there).
TEST(DescribeFfmpegError, WordsTheDecodersAnswersAsItsOwn) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {AVERROR_INVALIDDATA, "dados inválidos ou corrompidos no áudio"},
      {AVERROR(EINVAL), "dados inválidos ou corrompidos no áudio"},
      {AVERROR_PATCHWELCOME, "recurso de áudio não suportado"},
      {AVERROR_DECODER_NOT_FOUND, "recurso de áudio não suportado"},
      {AVERROR(ENOMEM), "memória insuficiente"},
      {AVERROR(EIO), "erro do decodificador (código -5)"},
  };
  for (const auto& c : cases) EXPECT_EQ(audio::describe_ffmpeg_error(c.error), c.text);
}

// A read of the source that the drive failed is told with the drive's cause,
// and never ends the audio early as if the file ended there.
TEST(DecodePcmBlocks, AReadTheDriveFailedIsTheDrivesCause) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  for (const int after : {0, 3}) {
    SCOPED_TRACE(after == 0 ? "at the probe" : "midway");
    FaultDrive drive;
    orvale_test::write_tone(drive.backing() / "a.flac", {"flac", "flac", 2, 44100, 20.0, 0.3});
    const auto source = audio::SourceFile::open(drive.root() / "a.flac");
    ASSERT_TRUE(source.ok()) << source.error().message;
    drive.fail({{FaultDrive::At::read, "a.flac", EIO, 0, after}});
    const auto decoded = audio::decode_pcm_blocks(
        *source, [](const audio::PcmBlock&) { return orvale_app_lib::ok(); });
    drive.fail({});
    ASSERT_FALSE(decoded.ok()) << "decoded as whole";
    EXPECT_EQ(decoded.error().message,
              "Erro ao ler o áudio baixado: " + orvale_app_lib::AppError::from_errno(EIO).message);
  }
}

}  // namespace
