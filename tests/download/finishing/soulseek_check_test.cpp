/*
 * Checks a downloaded file with check_soulseek_file, then hands the result to finish_checked_file,
 * which writes a tagged copy into the music folder; every test runs the two steps in that order.
 * Helpers build the inputs: MP3 frames from an encoded FLAC tone, an ID3v2 tag made by tagging
 * such frames with TagLib and cutting the frames back off, and decoded PCM for comparing audio.
 * The cases cover MP3 layouts whose audio must survive, changes to the source between check and
 * finishing, and lengths held to the expected and announced ones.
 */
#include "download/finishing/soulseek_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "download/audio/decode.h"
#include "download/audio/encode.h"
#include "download/media_fixture.h"
#include "support/test_support.h"

namespace dl = orvale_app_lib::download;
namespace stdfs = std::filesystem;
using orvale_test::TempDir;
using namespace std::chrono_literals;

namespace {

// The frames of a tone as our encoder writes them: no tag, no header frame.
std::string mp3_frames(const stdfs::path& dir, double seconds, int pitch_seed) {
  // The seed is in the name so that two tones made in one folder do not overwrite each other; the
  // FLAC is removed once it is encoded.
  const auto flac = dir / ("tone-" + std::to_string(pitch_seed) + ".flac");
  orvale_test::write_tone(flac, {"flac", "flac", 2, 44100, seconds, 0.05 * pitch_seed});
  auto pcm = dl::audio::decode_to_pcm(flac);
  EXPECT_TRUE(pcm.ok());
  // Encoded at 320, the rate the tests pass to the check and read back in the label MP3 320kbps.
  auto mp3 = dl::audio::encode_mp3(*pcm, 320);
  EXPECT_TRUE(mp3.ok());
  stdfs::remove(flac);
  return std::string(mp3->begin(), mp3->end());
}

// An ID3v2 tag as a tagger writes it before the audio, its padding included.
std::string id3v2_tag(const stdfs::path& dir, const std::string& frames) {
  const auto tagged = dir / "tagged.mp3";
  orvale_test::write_text(tagged, frames);
  {
    TagLib::MPEG::File file(tagged.c_str());
    file.ID3v2Tag(true)->setTitle("Antigo");
    file.save(TagLib::MPEG::File::ID3v2);
  }
  const std::string bytes = orvale_test::read_text(tagged);
  stdfs::remove(tagged);
  // Whatever the saved file holds beyond the frames' length is taken as the tag: for frames of N
  // bytes and a saved file of N + 1100 bytes, the first 1100 bytes come back. This assumes TagLib
  // writes the tag in front and leaves the frames untouched.
  return bytes.substr(0, bytes.size() - frames.size());
}

std::vector<std::int16_t> decoded(const stdfs::path& file) {
  auto pcm = dl::audio::decode_to_pcm(file);
  EXPECT_TRUE(pcm.ok()) << pcm.error().message;
  // An empty vector on failure lets the comparisons go on; the EXPECT above already reports the
  // failure.
  return pcm ? pcm->samples : std::vector<std::int16_t>{};
}

dl::FinishingOptions expecting(std::chrono::milliseconds length) {
  dl::FinishingOptions options;
  options.expected_length = length;
  return options;
}

class SoulseekCheck : public ::testing::Test {
 protected:
  // downloads holds the received file, music gets the finished copies and scratch holds the
  // fixtures.
  TempDir downloads, music, scratch;
};

// Shapes TagLib and FFmpeg read with their audio as it is: the file is
// checked, copied as it is and tagged, and plays the same.
TEST_F(SoulseekCheck, TakesHonestMp3ShapesAndKeepsTheirAudio) {
  const std::string frames = mp3_frames(scratch.path(), 2.0, 1);
  const std::string tag = id3v2_tag(scratch.path(), frames);
  orvale_test::write_text(scratch / "frames.mp3", frames);
  // The bare frames are decoded once: every layout below must finish to these same samples, so
  // padding, stray bytes and extra tags must not reach the audio.
  const auto audio = decoded(scratch / "frames.mp3");
  ASSERT_FALSE(audio.empty());
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a tag, then the frames", tag + frames},
      {"zero padding between the tag and the first frame", tag + std::string(600, '\0') + frames},
      {"a few stray bytes after the tag", tag +
                                              std::string("\0\x01"
                                                          "ab\x07\0\0",
                                                          7) +
                                              frames},
      {"zeros before the first frame", std::string(1000, '\0') + frames},
      {"two ID3v2 tags", tag + tag + frames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto source = downloads / "Faixa.mp3";
    orvale_test::write_text(source, c.bytes);
    // The size given is that of the bytes written, so only the layout differs between cases.
    auto checked = dl::check_soulseek_file(source, {c.bytes.size(), 320}, expecting(2s));
    ASSERT_TRUE(checked.ok()) << checked.error().message;
    EXPECT_TRUE(checked->plain_mp3);
    EXPECT_EQ(checked->quality_label, "MP3 320kbps");
    auto done = dl::finish_checked_file(*checked, music.path(), "Banda", "Faixa");
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_EQ(decoded(*done), audio);
    TagLib::MPEG::File finished(done->c_str());
    ASSERT_NE(finished.ID3v2Tag(), nullptr);
    // The source's own title, when it has one, gives way to the track name.
    EXPECT_EQ(finished.ID3v2Tag()->title().to8Bit(true), "Faixa");
    // Removed so that the next case finishes onto the same free name.
    stdfs::remove(*done);
  }
}

// Whatever becomes of the file by its name after the check, the finishing
// reads what was checked, or refuses it.
TEST_F(SoulseekCheck, FinishesFromTheBytesItChecked) {
  const std::string first = mp3_frames(scratch.path(), 2.0, 1);
  const std::string other = mp3_frames(scratch.path(), 2.0, 4);
  orvale_test::write_text(scratch / "first.mp3", first);
  orvale_test::write_text(scratch / "other.mp3", other);
  const auto first_audio = decoded(scratch / "first.mp3");
  // Without distinct audio, the cases where the name now leads to another song could not show
  // which song was finished.
  ASSERT_NE(first_audio, decoded(scratch / "other.mp3"));
  const auto source = downloads / "Faixa.mp3";

  const struct {
    const char* what;
    std::function<void()> change;
    bool refused;  // else the checked song is kept
  } cases[] = {
      {"grown", [&] { std::ofstream(source, std::ios::binary | std::ios::app) << other; }, true},
      {"cut to a third", [&] { stdfs::resize_file(source, first.size() / 3); }, true},
      {"written over in place",
       [&] {
         const int fd = ::open(source.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 0), ssize_t(other.size()));
         ::close(fd);
       },
       true},
      {"replaced by another song",
       [&] {
         orvale_test::write_text(downloads / "next.mp3", other);
         // Renaming over the name gives it a new file, and the checked file loses its name.
         stdfs::rename(downloads / "next.mp3", source);
       },
       false},
      {"swapped for a link to another song",
       [&] {
         stdfs::rename(source, downloads / "moved.mp3");
         stdfs::create_symlink(scratch / "other.mp3", source);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed first because the previous case may have left a symbolic link here, which a write
    // could follow into scratch.
    stdfs::remove(source);
    orvale_test::write_text(source, first);
    // Written long ago, so that any later write shows in its time.
    const timespec long_ago[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), long_ago, 0), 0);
    auto checked = dl::check_soulseek_file(source, {first.size(), 320}, expecting(2s));
    ASSERT_TRUE(checked.ok()) << checked.error().message;
    // The change falls between check and finishing. Changes to the checked file itself are refused
    // with kSourceChanged. A new file under the name still finishes to the first audio, so the
    // finishing does not go back to the name.
    c.change();
    auto done = dl::finish_checked_file(*checked, music.path(), "Banda", "Faixa");
    if (c.refused) {
      ASSERT_FALSE(done.ok());
      EXPECT_EQ(done.error().message, dl::audio::kSourceChanged);
      // A refusal leaves nothing in the music folder.
      EXPECT_TRUE(stdfs::is_empty(music.path()));
    } else {
      ASSERT_TRUE(done.ok()) << done.error().message;
      EXPECT_EQ(decoded(*done), first_audio);
      stdfs::remove(*done);
    }
  }

  // A link in the file's place is not followed.
  stdfs::remove(source);
  stdfs::create_symlink(scratch / "first.mp3", source);
  // Refused even though the link leads to valid audio in scratch.
  auto linked = dl::check_soulseek_file(source, {}, expecting(2s));
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().message, "o arquivo recebido é um link simbólico");
}

// Shorter than the track by more than the matching allows is refused as
// surely as far longer, whatever the file's header says.
TEST_F(SoulseekCheck, RefusesAudioMuchShorterThanTheTrack) {
  // For the 9 s track the minimum is 0:06, so the 7/9 cut (about 7 s) passes and the third (about
  // 3 s) does not.
  const std::string refused =
      "O áudio baixado dura menos do que o esperado para a faixa (mínimo de 0:06).";
  orvale_test::write_tone(scratch / "vbr.mp3", {"mp3", "libmp3lame", 2, 44100, 9.0, 0.2, false, 4});
  const std::string vbr = orvale_test::read_text(scratch / "vbr.mp3");
  const std::string cbr = mp3_frames(scratch.path(), 9.0, 1);
  const struct {
    const char* what;
    std::string bytes;
    std::string error;  // empty: taken
  } cases[] = {
      {"the whole track", cbr, ""},
      {"within the tolerance", cbr.substr(0, cbr.size() * 7 / 9), ""},
      {"a third of the track", cbr.substr(0, cbr.size() / 3), refused},
      {"VBR cut at a third, its Xing header still saying 9 s", vbr.substr(0, vbr.size() / 3),
       refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto source = downloads / "Faixa.mp3";
    orvale_test::write_text(source, c.bytes);
    auto checked = dl::check_soulseek_file(source, {}, expecting(9s));
    if (c.error.empty()) {
      EXPECT_TRUE(checked.ok()) << checked.error().message;
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error().message, c.error);
    }
  }
  // The cut VBR file does claim the whole length.
  orvale_test::write_text(scratch / "cut.mp3", vbr.substr(0, vbr.size() / 3));
  TagLib::MPEG::File cut((scratch / "cut.mp3").c_str());
  ASSERT_NE(cut.audioProperties(), nullptr);
  // TagLib still reports about 9000 ms for the cut file, so the refusal above follows the audio
  // actually present, not the header.
  EXPECT_NEAR(cut.audioProperties()->lengthInMilliseconds(), 9000, 100);
}

}  // namespace

namespace {

// A file is held to the length its peer announced, within the matching's
// tolerance, as well as to the track's: one that plays far from what was
// announced is not the file that was chosen.
TEST_F(SoulseekCheck, HoldsTheAudioToTheLengthThePeerAnnounced) {
  const std::string longer =
      "O áudio baixado dura mais do que o esperado para a faixa (limite de 0:08).";
  const std::string shorter =
      "O áudio baixado dura menos do que o esperado para a faixa (mínimo de 0:07).";
  // With 5 s expected, the 0:08 upper limit applies only against an announced length: with none
  // announced, or zero, a 15 s file passes. An announced 10 s moves the minimum to 0:07, so a 5 s
  // file fails.
  const struct {
    const char* what;
    double file_seconds;
    std::optional<std::chrono::milliseconds> announced;
    std::string error;  // empty: taken
  } cases[] = {
      {"as announced", 5.0, 5s, ""},
      {"nothing announced, three times the track", 15.0, std::nullopt, ""},
      {"announced as the track, three times as long", 15.0, 5s, longer},
      {"a zero length announced is none", 15.0, 0s, ""},
      {"announced twice the track, playing so", 10.0, 10s, ""},
      {"announced twice the track, playing half of it", 5.0, 10s, shorter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto source = downloads / "Faixa.flac";
    orvale_test::write_tone(source, {"flac", "flac", 2, 44100, c.file_seconds, 0, true});
    auto options = expecting(5s);
    options.announced_length = c.announced;
    auto checked = dl::check_soulseek_file(source, {}, options);
    if (c.error.empty()) {
      EXPECT_TRUE(checked.ok()) << checked.error().message;
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error().message, c.error);
    }
  }
}

}  // namespace
