/*
 * Tests the finishing step that turns a downloaded audio file into a tagged MP3 in the music
 * folder. finalize_downloaded_audio copies an MP3's frames and retags them, or encodes any other
 * source at 320 kbps; convert_to_mp3 encodes at a bitrate the caller picks. Each test writes a
 * source with the shared fixtures into a TempDir, calls one of the two, then reads the result back
 * through TagLib in read_mp3 or compares raw bytes. The output name comes from build_file_name and
 * unique_destination_path, and the audio is first written under temporary_path_for's .part.mp3
 * name, so tests also cover clashes with such names, concurrent steps, failed renames and writes,
 * length limits, and stopping through FinishingControl. Failures are checked by their exact
 * user-facing message and by the folder listing, which must hold no leftovers.
 */
#include "download/finishing/finish.h"

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "download/audio/decode.h"
#include "download/audio/encode.h"
#include "download/finishing/temporary_file.h"
#include "download/media_fixture.h"
#include "fs/drive_flush.h"
#include "support/mp3_fixture.h"
#include "support/test_support.h"

namespace dl = orvale_app_lib::download;
using orvale_test::TempDir;
using orvale_test::Tone;

using orvale_test::names_in;

namespace {

// One MPEG-1 Layer III frame holds 1152 samples, so at 44.1 kHz it lasts about 26.1 ms; lengths
// are compared within a frame or two of this.
constexpr double kFrameMs = 1152 * 1000.0 / 44100;

// What TagLib reports for a written file; fields stay empty or zero when the file has no ID3v2 tag
// or no readable audio properties.
struct Mp3 {
  std::string title;
  std::string artist;
  std::string album;
  int bitrate = 0;
  int channels = 0;
  int length_ms = 0;
};

// Tag text comes out as UTF-8 (to8Bit(true)), so accented expectations such as "Álbum" compare
// byte for byte with string literals.
Mp3 read_mp3(const std::filesystem::path& path) {
  TagLib::MPEG::File file(path.c_str());
  Mp3 out;
  if (auto* tag = file.ID3v2Tag()) {
    out.title = tag->title().to8Bit(true);
    out.artist = tag->artist().to8Bit(true);
    out.album = tag->album().to8Bit(true);
  }
  if (auto* props = file.audioProperties()) {
    out.bitrate = props->bitrate();
    out.channels = props->channels();
    out.length_ms = props->lengthInMilliseconds();
  }
  return out;
}

// One source format for the parameterized encode test, with the tone the fixture writes and how
// far the MP3's length may drift from it.
struct SourceCase {
  const char* file;
  Tone tone;
  double tolerance_ms;  // AAC's edges add a little
};

class FinalizeEncodes : public testing::TestWithParam<SourceCase> {};

// Non-MP3 sources are always re-encoded, so the bitrate must be 320 and the channel count and
// length must match the tone.
TEST_P(FinalizeEncodes, AnyOtherFileAt320AsATaggedMp3) {
  const SourceCase& c = GetParam();
  TempDir downloads, music;
  orvale_test::write_tone(downloads / c.file, c.tone);

  auto done = dl::finalize_downloaded_audio(downloads / c.file, music.path(), "Banda", "Faixa");
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(*done, music / "Banda - Faixa.mp3");
  EXPECT_EQ(names_in(music.path()), std::set<std::string>{"Banda - Faixa.mp3"});
  const Mp3 mp3 = read_mp3(*done);
  EXPECT_EQ(mp3.title, "Faixa");
  EXPECT_EQ(mp3.artist, "Banda");
  EXPECT_EQ(mp3.bitrate, 320);
  EXPECT_EQ(mp3.channels, c.tone.channels);
  EXPECT_NEAR(mp3.length_ms, c.tone.seconds * 1000, c.tolerance_ms);
}

// "01 Faixa" has no extension but holds FLAC, so the format must be detected from content. The
// mono case checks that one channel stays one channel.
INSTANTIATE_TEST_SUITE_P(
    Sources, FinalizeEncodes,
    testing::Values(SourceCase{"01 Faixa.flac", {"flac", "flac", 2, 44100, 1.0}, kFrameMs},
                    SourceCase{"01 Faixa.m4a", {"ipod", "aac", 2, 44100, 1.0}, 2 * kFrameMs},
                    SourceCase{"01 Faixa.wav", {"wav", "pcm_s16le", 2, 44100, 1.0}, kFrameMs},
                    SourceCase{"01 Faixa", {"flac", "flac", 2, 44100, 1.0}, kFrameMs},
                    SourceCase{"mono.flac", {"flac", "flac", 1, 44100, 1.5}, kFrameMs}));

// An MP3 holds two channels: surround is mixed down to stereo, every
// channel heard in it, for the whole length.
TEST(ConvertToMp3, MixesSurroundDownToStereo) {
  // Six-channel sources in two containers, so the mixdown is tested for both PCM and Opus
  // decoding.
  const struct {
    const char* file;
    Tone tone;
  } cases[] = {
      {"surround.wav", {"wav", "pcm_s16le", 6, 44100, 1.0}},
      {"surround.opus", {"ogg", "libopus", 6, 48000, 1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir downloads, music;
    orvale_test::write_tone(downloads / c.file, c.tone);
    auto done = dl::convert_to_mp3(downloads / c.file, music.path(), "Banda", "X", 320);
    ASSERT_TRUE(done.ok()) << done.error().message;
    const Mp3 mp3 = read_mp3(*done);
    EXPECT_EQ(mp3.channels, 2);
    EXPECT_NEAR(mp3.length_ms, 1000, 3 * kFrameMs);
    // Decoding the finished MP3 again checks the real stream, not only the header TagLib reads;
    // the sample rate must be kept, 48000 for the Opus case.
    auto pcm = dl::audio::decode_to_pcm(*done);
    ASSERT_TRUE(pcm.ok()) << pcm.error().message;
    EXPECT_EQ(pcm->channels, 2);
    EXPECT_EQ(pcm->sample_rate, static_cast<std::uint32_t>(c.tone.sample_rate));
    // Not silence: the front channels, at least, are in the mix.
    long long energy = 0;
    // The mean absolute 16-bit sample must exceed 1000, so a downmix that kept only silent or
    // dropped channels fails.
    for (std::int16_t v : pcm->samples) energy += std::abs(static_cast<int>(v));
    EXPECT_GT(energy / static_cast<long long>(pcm->samples.size()), 1000);
  }
}

TEST(FinalizeDownloadedAudio, CopiesAnMp3AndKeepsItsOtherTags) {
  TempDir downloads, music;
  // The upper-case .MP3 extension still takes the copy path, as the unchanged 128 kbps bitrate
  // below shows.
  const auto source = downloads / "01 Faixa.MP3";
  orvale_test::write_silent_mp3(source.string(), "Antigo", "Artista Antigo", "Álbum");
  const std::string original = orvale_test::read_text(source);
  // The offset where MPEG frames begin after the ID3v2 tag; comparing from here on ignores the
  // rewritten tag.
  const long audio_start = TagLib::MPEG::File(source.c_str()).firstFrameOffset();

  // The hook records every flush in order. It is cleared right after the call, before any ASSERT
  // can return, so it never outlives this test's vector and the second finalize below is not
  // recorded.
  std::vector<std::pair<orvale_app_lib::fs::FlushStep, std::filesystem::path>> flushed;
  orvale_app_lib::fs::observe_flushes(
      [&flushed](auto step, const auto& path) { flushed.emplace_back(step, path); });
  // Surrounding blanks: trimmed in the name, kept in the tag.
  auto done = dl::finalize_downloaded_audio(source, music.path(), " Banda ", "Faixa");
  orvale_app_lib::fs::observe_flushes(nullptr);
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(*done, music / "Banda - Faixa.mp3");
  // On the drive, file then folder, before the step answers.
  const decltype(flushed) expected = {{orvale_app_lib::fs::FlushStep::file, *done},
                                      {orvale_app_lib::fs::FlushStep::folder, music.path()}};
  // Exactly two flushes: the finished file, then its folder, so the rename is durable when the
  // call returns.
  EXPECT_EQ(flushed, expected);
  Mp3 mp3 = read_mp3(*done);
  EXPECT_EQ(mp3.title, "Faixa");
  EXPECT_EQ(mp3.artist, " Banda ");
  EXPECT_EQ(mp3.album, "Álbum");
  // 128 is the fixture's own bitrate; a re-encode here would give 320.
  EXPECT_EQ(mp3.bitrate, 128);  // not re-encoded
  // The audio frames are the source's, byte for byte.
  const std::string copied = orvale_test::read_text(*done);
  const long copied_start = TagLib::MPEG::File(done->c_str()).firstFrameOffset();
  EXPECT_EQ(copied.substr(copied_start), original.substr(audio_start));

  // A blank artist: the unknown-artist name, and the file's own artist stays.
  done = dl::finalize_downloaded_audio(source, music.path(), "   ", "Faixa");
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(*done, music / "Artista desconhecido - Faixa.mp3");
  mp3 = read_mp3(*done);
  EXPECT_EQ(mp3.title, "Faixa");
  EXPECT_EQ(mp3.artist, "Artista Antigo");
}

TEST(FinalizeDownloadedAudio, AFileNamedMp3ThatHoldsNoAudioIsRefusedBeforeAnythingIsWritten) {
  TempDir downloads, music;
  // 20000 'x' bytes carry an .mp3 name but no frame sync, so detection must fail before any
  // temporary file is made.
  orvale_test::write_text(downloads / "fake.mp3", std::string(20000, 'x'));
  auto done = dl::finalize_downloaded_audio(downloads / "fake.mp3", music.path(), "Banda", "Faixa");
  ASSERT_FALSE(done.ok());
  // rfind(prefix, 0) == 0 checks that the message starts with the prefix; the rest names the file.
  EXPECT_EQ(done.error().message.rfind("Formato de áudio não reconhecido: ", 0), 0u)
      << done.error().message;
  EXPECT_TRUE(names_in(music.path()).empty());
}

TEST(ConvertToMp3, EncodesAtThePlannedBitrateWithoutAnArtistTag) {
  TempDir downloads, music;
  orvale_test::write_tone(downloads / "audio.m4a", {"ipod", "aac", 2, 44100, 1.0});
  // No artist gives the unknown-artist name and an empty artist tag, and the requested 192 kbps is
  // what gets encoded.
  auto done = dl::convert_to_mp3(downloads / "audio.m4a", music.path(), std::nullopt, "Faixa", 192);
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(*done, music / "Artista desconhecido - Faixa.mp3");
  const Mp3 mp3 = read_mp3(*done);
  EXPECT_EQ(mp3.bitrate, 192);
  EXPECT_EQ(mp3.title, "Faixa");
  EXPECT_EQ(mp3.artist, "");
}

// With the plain name and (2) taken, the output takes (3), and the earlier files keep their
// contents.
TEST(ConvertToMp3, TakesTheNextFreeNameThroughItsOwnTemporaryFile) {
  TempDir downloads, music;
  orvale_test::write_tone(downloads / "audio.wav", {"wav", "pcm_s16le", 2, 44100, 0.3});
  orvale_test::write_text(music / "Banda - Faixa.mp3", "first");
  orvale_test::write_text(music / "Banda - Faixa (2).mp3", "second");

  auto done = dl::convert_to_mp3(downloads / "audio.wav", music.path(), "Banda", "Faixa", 320);
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(*done, music / "Banda - Faixa (3).mp3");
  EXPECT_EQ(names_in(music.path()),
            (std::set<std::string>{"Banda - Faixa.mp3", "Banda - Faixa (2).mp3",
                                   "Banda - Faixa (3).mp3"}));
  EXPECT_EQ(orvale_test::read_text(music / "Banda - Faixa.mp3"), "first");
  EXPECT_EQ(read_mp3(*done).title, "Faixa");
}

// Whatever already has a temporary name is never opened: the download takes
// the next number whose temporary name is free too.
TEST(Finishing, NeverWritesThroughAnEntryWithTheTemporaryName) {
  // Each case places entries in the music folder, or outside it, before a download titled title
  // must end at expected.
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& music, const std::filesystem::path& elsewhere)>
        place;
    const char* title;
    const char* expected;
  } cases[] = {
      {"a user's file",
       [](const auto& music, const auto&) {
         orvale_test::write_text(music / "Hostil - Colisao.part.mp3", "meu arquivo");
       },
       "Colisao", "Hostil - Colisao (2).mp3"},
      {"an earlier download of the track \"Faixa.part\"",
       [](const auto& music, const auto& elsewhere) {
         // This earlier finish is titled "Faixa.part", so it writes "Hostil - Faixa.part.mp3",
         // exactly the temporary name for "Hostil - Faixa.mp3"; the new download must therefore
         // move on to (2).
         orvale_test::write_silent_mp3((elsewhere / "antes.mp3").string(), "", "", "");
         ASSERT_TRUE(
             dl::finalize_downloaded_audio(elsewhere / "antes.mp3", music, "Hostil", "Faixa.part")
                 .ok());
       },
       "Faixa", "Hostil - Faixa (2).mp3"},
      {"a link to a user's file",
       [](const auto& music, const auto& elsewhere) {
         orvale_test::write_text(elsewhere / "alvo.mp3", "meu arquivo");
         // Writing through this link would change alvo.mp3 outside the music folder; the outside
         // snapshot catches that.
         std::filesystem::create_symlink(elsewhere / "alvo.mp3",
                                         music / "Hostil - Colisao.part.mp3");
       },
       "Colisao", "Hostil - Colisao (2).mp3"},
      {"a dangling link",
       [](const auto& music, const auto& elsewhere) {
         // Opening this dangling link for writing would create nenhum.mp3 in the other folder.
         std::filesystem::create_symlink(elsewhere / "nenhum.mp3",
                                         music / "Hostil - Colisao.part.mp3");
       },
       "Colisao", "Hostil - Colisao (2).mp3"},
      {"the numbered name's too",
       [](const auto& music, const auto&) {
         // Both the plain and the (2) temporary names are taken, so only (3) has a free temporary
         // name.
         orvale_test::write_text(music / "Hostil - Colisao.part.mp3", "um");
         orvale_test::write_text(music / "Hostil - Colisao (2).part.mp3", "dois");
       },
       "Colisao", "Hostil - Colisao (3).mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir downloads, music, elsewhere;
    c.place(music.path(), elsewhere.path());
    // Each entry as it was: its bytes, or where its link points.
    std::map<std::string, std::string> before;
    // Links are recorded by their target and never followed, so replacing a link or writing
    // through it both show up as a change.
    auto snapshot = [](const std::filesystem::path& folder) {
      std::map<std::string, std::string> out;
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        out[entry.path().filename().string()] =
            entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry).string()
                               : orvale_test::read_text(entry.path());
      return out;
    };
    before = snapshot(music.path());
    const auto outside = snapshot(elsewhere.path());
    orvale_test::write_silent_mp3((downloads / "nova.mp3").string(), "", "", "");

    auto done =
        dl::finalize_downloaded_audio(downloads / "nova.mp3", music.path(), "Hostil", c.title);
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_EQ(*done, music / c.expected);
    // The result must be a new regular file, not an entry that existed before.
    EXPECT_FALSE(std::filesystem::is_symlink(*done));
    EXPECT_EQ(read_mp3(*done).title, c.title);
    auto after = snapshot(music.path());
    // Apart from the one new file, the folder must match its state before the call entry by entry.
    after.erase(c.expected);
    EXPECT_EQ(after, before);
    EXPECT_EQ(snapshot(elsewhere.path()), outside);
  }
}

// From here on, this thread's renames and hard links fail with `error`, as
// on a drive the system has just made read-only.
bool fail_renames_on_this_thread(int error) {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
  // The filter checks the architecture first, so a syscall number from another ABI is never
  // matched by mistake.
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#else
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif
  // Loads the arch; if it matches, skip one instruction to load the syscall number, otherwise
  // allow the call.
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  // SYS_rename and SYS_link exist only on some architectures, for example not on aarch64, hence
  // the ifdefs; the *at forms are always listed.
  const long calls[] = {
#ifdef SYS_rename
      SYS_rename,
#endif
#ifdef SYS_link
      SYS_link,
#endif
      SYS_renameat, SYS_renameat2, SYS_linkat};
  // For each listed call: on a match fall through to return the errno, otherwise jump over that
  // return to the next test.
  for (long call : calls) {
    // SECCOMP_RET_DATA masks the errno to the low 16 bits the kernel passes back as the error.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    filter.push_back(
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA)));
  }
  // Every call not listed is allowed.
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // An unprivileged process may install a filter only after setting no_new_privs. The filter binds
  // only the calling thread, which is why callers run it on a thread of their own.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  (void)error;
  return false;
#endif
}

// Encoding and the temporary file succeed, only the final rename fails, so the complete MP3 must
// stay under its .part.mp3 name and the message must give that path.
TEST(Finishing, AFailedFinalRenameKeepsTheWholeMp3AndSaysWhere) {
  TempDir downloads, music;
  orvale_test::write_tone(downloads / "a.wav", {"wav", "pcm_s16le", 2, 44100, 0.3});
  bool filtered = false;
  std::optional<orvale_app_lib::Result<std::filesystem::path>> done;
  // The filter stays on this short-lived thread, so the test's main thread and later tests can
  // still rename.
  std::thread([&] {
    filtered = fail_renames_on_this_thread(EROFS);
    if (filtered)
      done = dl::convert_to_mp3(downloads / "a.wav", music.path(), "Banda", "Faixa", 192);
  }).join();
  // Without a filter, for example on another architecture or when prctl is refused, the test
  // skips.
  if (!filtered) GTEST_SKIP() << "no seccomp filter here";

  ASSERT_FALSE(done->ok());
  const auto kept = music / "Banda - Faixa.part.mp3";
  EXPECT_EQ(done->error().message,
            "O disco é somente leitura. O MP3 completo ficou em " + kept.string() + ".");
  EXPECT_EQ(names_in(music.path()), std::set<std::string>{"Banda - Faixa.part.mp3"});
  const Mp3 mp3 = read_mp3(kept);
  EXPECT_EQ(mp3.title, "Faixa");
  EXPECT_EQ(mp3.artist, "Banda");
  EXPECT_NEAR(mp3.length_ms, 300, kFrameMs);
}

// A destination folder that does not exist is not created; the error comes from the first write
// into it.
TEST(ConvertToMp3, AMissingDestinationFolderFailsAtTheWrite) {
  TempDir downloads;
  orvale_test::write_tone(downloads / "audio.wav", {"wav", "pcm_s16le", 2, 44100, 0.2});
  auto done = dl::convert_to_mp3(downloads / "audio.wav", downloads / "absent", "Banda", "F", 320);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().message, "O arquivo ou a pasta não existe");
  EXPECT_FALSE(std::filesystem::exists(downloads / "absent"));
}

// Finalizing picks its name before decoding, so all of them pick the same one.
TEST(FinalizeDownloadedAudio, StepsFinishingTheSameNameAtOnceKeepEveryFile) {
  TempDir downloads, music;
  orvale_test::write_tone(downloads / "audio.wav", {"wav", "pcm_s16le", 2, 44100, 0.5});
  // Four threads finish the same source under the same name at once; each must get its own number
  // and none may overwrite another.
  constexpr int kSteps = 4;
  std::vector<orvale_app_lib::Result<std::filesystem::path>> results(
      kSteps, orvale_app_lib::AppError("unset"));
  std::vector<std::thread> steps;
  for (int i = 0; i < kSteps; ++i)
    steps.emplace_back([&, i] {
      results[i] =
          dl::finalize_downloaded_audio(downloads / "audio.wav", music.path(), "Banda", "Faixa");
    });
  for (auto& step : steps) step.join();

  std::set<std::string> finished;
  for (const auto& result : results) {
    ASSERT_TRUE(result.ok()) << result.error().message;
    finished.insert(result->filename().string());
    const Mp3 mp3 = read_mp3(*result);
    EXPECT_EQ(mp3.title, "Faixa");
    EXPECT_NEAR(mp3.length_ms, 500, kFrameMs);
  }
  const std::set<std::string> expected{"Banda - Faixa.mp3", "Banda - Faixa (2).mp3",
                                       "Banda - Faixa (3).mp3", "Banda - Faixa (4).mp3"};
  EXPECT_EQ(finished, expected);
  // The listing equals the four names exactly, so no .part.mp3 file is left behind.
  EXPECT_EQ(names_in(music.path()), expected);
}

// Encoded while decoding, the MP3's frames are those of the whole PCM
// encoded in one go.
TEST(FinalizeDownloadedAudio, WritesTheFramesOfTheWholeSourceEncodedAtOnce) {
  TempDir downloads, music;
  // Four seconds of FLAC, so the encoder is fed in many decoded chunks while the comparison below
  // encodes the whole PCM in one call.
  orvale_test::write_tone(downloads / "a.flac", {"flac", "flac", 2, 44100, 4.0, 0.1});
  auto done = dl::finalize_downloaded_audio(downloads / "a.flac", music.path(), "Banda", "Faixa");
  ASSERT_TRUE(done.ok()) << done.error().message;
  auto pcm = dl::audio::decode_to_pcm(downloads / "a.flac");
  ASSERT_TRUE(pcm.ok());
  auto whole = dl::audio::encode_mp3(*pcm, 320);
  ASSERT_TRUE(whole.ok());
  const std::string written = orvale_test::read_text(*done);
  const long audio_start = TagLib::MPEG::File(done->c_str()).firstFrameOffset();
  ASSERT_GT(audio_start, 0);
  // A plain == keeps a failure from printing both whole buffers.
  EXPECT_TRUE(written.substr(audio_start) == std::string(whole->begin(), whole->end()));
}

TEST(Finishing, RefusesASourceThatPlaysFarLongerThanExpected) {
  TempDir downloads, music;
  // 30 s of constant frames where about 1 s is expected.
  orvale_test::write_tone(downloads / "long.flac", {"flac", "flac", 2, 44100, 30.0, 0, true});
  // With 1000 ms expected and these limits, the refusal names a limit of 0:03, which the 30 s
  // source exceeds; both entry points must refuse it with the same message and write nothing.
  const dl::FinishingOptions options{
      std::chrono::milliseconds(1000), {3, std::chrono::seconds(2)}, nullptr, {}, {}, {}, {}};
  const std::string refused =
      "O áudio baixado dura mais do que o esperado para a faixa (limite de 0:03).";
  auto finalized = dl::finalize_downloaded_audio(downloads / "long.flac", music.path(), "Banda",
                                                 "Faixa", options);
  ASSERT_FALSE(finalized.ok());
  EXPECT_EQ(finalized.error().message, refused);
  auto converted =
      dl::convert_to_mp3(downloads / "long.flac", music.path(), "Banda", "Faixa", 192, options);
  ASSERT_FALSE(converted.ok());
  EXPECT_EQ(converted.error().message, refused);
  EXPECT_TRUE(names_in(music.path()).empty());

  // Ten times the expected length passes the three times, but not ten minutes past it.
  const dl::FinishingOptions shipped{std::chrono::milliseconds(3000), {}, nullptr, {}, {}, {}, {}};
  EXPECT_TRUE(dl::finalize_downloaded_audio(downloads / "long.flac", music.path(), "Banda", "Faixa",
                                            shipped)
                  .ok());
}

// A full disk, as the file size limit stands in for it.
TEST(Finishing, AFailedWriteLeavesNoTemporaryFile) {
  TempDir downloads, music;
  orvale_test::write_tone(downloads / "a.wav", {"wav", "pcm_s16le", 2, 44100, 3.0});
  orvale_test::write_silent_mp3((downloads / "a.mp3").string(), "T", "A", "B");
  std::string big = orvale_test::read_text(downloads / "a.mp3");
  // 200000 zero bytes push the copy well past the 32 KiB limit below; the encoded 3 s at 320 kbps,
  // about 120 KB, passes it too.
  orvale_test::write_text(downloads / "a.mp3", big + std::string(200'000, '\0'));

  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // SIGXFSZ is ignored, so an oversize write fails with an error the code turns into a message
  // instead of killing the test process.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 32 * 1024;
  // The limit and handler are restored right after the two calls, before any ASSERT can return
  // early.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto encoded = dl::finalize_downloaded_audio(downloads / "a.wav", music.path(), "Banda", "A");
  auto copied = dl::finalize_downloaded_audio(downloads / "a.mp3", music.path(), "Banda", "B");
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(encoded.ok());
  EXPECT_EQ(encoded.error().message, "O arquivo é grande demais para esta unidade");
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error().message, "O arquivo é grande demais para esta unidade");
  EXPECT_TRUE(names_in(music.path()).empty());
}

// The stop must end a running step and remove both its temporary file and its record, then refuse
// any step that starts later.
TEST(Finishing, AStopEndsTheStepsInFlightAndRemovesTheirFiles) {
  TempDir downloads, music, records;
  orvale_test::write_tone(downloads / "a.flac", {"flac", "flac", 2, 44100, 40.0, 0.2});
  dl::FinishingControl control;
  // Records are kept in their own folder so the test can see when a step has written its note.
  control.keep_records_in(records.path());
  const dl::FinishingOptions options{std::nullopt, {}, &control, {}, {}, {}, {}};
  std::optional<orvale_app_lib::Result<std::filesystem::path>> result;
  std::atomic<bool> ended{false};
  std::thread step([&] {
    result = dl::finalize_downloaded_audio(downloads / "a.flac", music.path(), "Banda", "Faixa",
                                           options);
    ended = true;
  });
  // Stopped once its temporary file and note are there, well before the end.
  while (!ended && (names_in(music.path()).empty() || names_in(records.path()).empty()))
    std::this_thread::yield();
  // stop_and_wait must return true, meaning the step in flight finished within the five-minute
  // bound.
  EXPECT_TRUE(control.stop_and_wait(std::chrono::minutes(5)));
  step.join();
  ASSERT_FALSE(result->ok());
  EXPECT_EQ(result->error().message, dl::kFinishingStopped);
  EXPECT_TRUE(names_in(music.path()).empty());
  EXPECT_TRUE(names_in(records.path()).empty());

  // And none starts after.
  auto later = dl::finalize_downloaded_audio(downloads / "a.flac", music.path(), "B", "F", options);
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.error().message, dl::kFinishingStopped);
  EXPECT_TRUE(names_in(music.path()).empty());
}

}  // namespace
