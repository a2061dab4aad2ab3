// Finishing onto a destination drive that fails: a write that fails or lies,
// a rename that is done and then answers an error, a file that cannot be
// removed, a name the drive will not hold, a drive unmounted mid-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cerrno>
#include <functional>
#include <set>

#include "download/finishing/finish.h"
#include "download/finishing/no_replace_rename.h"
#include "download/finishing/tags.h"
#include "download/leftovers.h"
#include "download/media_fixture.h"
#include "fs/open_folder.h"
#include "support/fault_drive.h"
#include "support/mp3_fixture.h"
#include "support/test_support.h"

namespace dl = orvale_app_lib::download;
namespace stdfs = std::filesystem;
using orvale_test::FaultDrive;
using orvale_test::TempDir;
using At = FaultDrive::At;

using orvale_test::names_in;

namespace {

std::string title_of(const stdfs::path& mp3) {
  TagLib::MPEG::File file(mp3.c_str());
  return file.ID3v2Tag() ? file.ID3v2Tag()->title().to8Bit(true) : "";
}

// TagLib's own file access drops write errors and answers "saved": the tag
// write is judged by what the drive kept.
TEST(FailingDestination, ATagWriteTheDriveDidNotKeepFails) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  struct Case {
    const char* what;
    FaultDrive::Fault fault;
    std::string error;  // empty: tagged
  } cases[] = {
      {"a full drive",
       {At::write, "a.mp3", ENOSPC},
       "Falha ao gravar tags no MP3: não há espaço livre no disco"},
      {"over quota",
       {At::write, "a.mp3", EDQUOT},
       "Falha ao gravar tags no MP3: não há espaço livre no disco"},
      {"a read-only drive",
       {At::write, "a.mp3", EROFS},
       "Falha ao gravar tags no MP3: o disco é somente leitura"},
      {"one failed write",
       {At::write, "a.mp3", EIO, 1},
       "Falha ao gravar tags no MP3: erro de leitura ou gravação no disco (ele foi desconectado?)"},
      {"writes answered but not kept",
       {At::lost_write, "a.mp3", 0},
       "Falha ao gravar tags no MP3: o arquivo lido de volta da unidade não é o MP3 gravado"},
      {"writes cut short", {At::short_write, "a.mp3", 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultDrive drive;
    orvale_test::write_silent_mp3((drive.backing() / "a.mp3").string(), "Antigo", "A", "B");
    drive.fail({c.fault});
    const auto tagged = dl::write_tags(drive.root() / "a.mp3", "Banda", "Faixa");
    drive.fail({});
    if (c.error.empty()) {
      ASSERT_TRUE(tagged.ok()) << tagged.error().message;
      EXPECT_EQ(title_of(drive.root() / "a.mp3"), "Faixa");
    } else {
      ASSERT_FALSE(tagged.ok()) << "answered as tagged";
      EXPECT_EQ(tagged.error().message, c.error);
    }
  }
}

// A rename onto the placeholder that was done and then answered an error has
// put the finished file in the placeholder's place: that file stays.
TEST(FailingDestination, ARenameDoneThenFailedKeepsTheFileItPlaced) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  orvale_test::write_text(drive.backing() / "a.part.mp3", "whole");
  drive.fail({{At::rename_lie, "a.part.mp3", EIO, 1}});
  EXPECT_EQ(dl::rename_onto_placeholder(drive.root() / "a.part.mp3", drive.root() / "a.mp3"),
            std::errc::io_error);
  drive.fail({});
  EXPECT_EQ(names_in(drive.backing()), std::set<std::string>{"a.mp3"});
  EXPECT_EQ(orvale_test::read_text(drive.backing() / "a.mp3"), "whole");

  // The finishing then reports the file where it is.
  TempDir downloads;
  orvale_test::write_tone(downloads / "a.wav", {"wav", "pcm_s16le", 2, 44100, 0.3});
  drive.fail({{At::rename_lie, "*.part.mp3", EIO}});
  const auto done = dl::convert_to_mp3(downloads / "a.wav", drive.root(), "Banda", "Faixa", 192);
  drive.fail({});
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(*done, drive.root() / "Banda - Faixa.mp3");
  EXPECT_EQ(title_of(*done), "Faixa");
  EXPECT_EQ(names_in(drive.backing()), (std::set<std::string>{"a.mp3", "Banda - Faixa.mp3"}));
}

// A temporary file its drive would not let go of keeps its note, and the
// next sweep removes it once the drive lets it.
TEST(FailingDestination, ATemporaryFileThatCouldNotBeRemovedIsRemovedLater) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  TempDir downloads, records, temp;
  orvale_test::write_tone(downloads / "a.wav", {"wav", "pcm_s16le", 2, 44100, 0.3});
  dl::FinishingControl control;
  control.keep_records_in(records.path());
  dl::FinishingOptions options;
  options.control = &control;
  drive.fail({{At::write, "*.part.mp3", EIO}, {At::unlink, "*.part.mp3", EIO}});
  const auto done =
      dl::convert_to_mp3(downloads / "a.wav", drive.root(), "Banda", "Faixa", 192, options);
  drive.fail({});
  ASSERT_FALSE(done.ok());
  ASSERT_EQ(names_in(drive.backing()), std::set<std::string>{"Banda - Faixa.part.mp3"});
  ASSERT_EQ(names_in(records.path()).size(), 1u);

  dl::remove_leftovers(records.path(), temp.path());
  EXPECT_TRUE(names_in(drive.backing()).empty());
  EXPECT_TRUE(names_in(records.path()).empty());
}

// A placeholder the drive would not remove after a failed rename is noted
// like a temporary file: each sweep tries it again, keeping the note until
// the placeholder is gone, and never removes what has been written there.
TEST(FailingDestination, APlaceholderThatCouldNotBeRemovedIsRemovedLater) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  for (const bool written_meanwhile : {false, true}) {
    SCOPED_TRACE(written_meanwhile ? "written meanwhile" : "still empty");
    FaultDrive drive;
    TempDir records, temp;
    orvale_test::write_text(drive.backing() / "a.part.mp3", "whole");
    drive.fail({{At::rename, "a.part.mp3", EIO}, {At::unlink, "a.mp3", EIO}});
    EXPECT_EQ(dl::rename_onto_placeholder(AT_FDCWD, drive.root() / "a.part.mp3",
                                          drive.root() / "a.mp3", {records.path(), {}}),
              std::errc::io_error);
    ASSERT_EQ(names_in(drive.backing()), (std::set<std::string>{"a.mp3", "a.part.mp3"}));
    ASSERT_EQ(names_in(records.path()).size(), 1u);

    // The drive still refuses: the note waits with the placeholder.
    dl::remove_leftovers(records.path(), temp.path());
    EXPECT_EQ(names_in(drive.backing()), (std::set<std::string>{"a.mp3", "a.part.mp3"}));
    EXPECT_EQ(names_in(records.path()).size(), 1u);

    drive.fail({});
    if (written_meanwhile) orvale_test::write_text(drive.backing() / "a.mp3", "the user's");
    dl::remove_leftovers(records.path(), temp.path());
    EXPECT_EQ(names_in(drive.backing()), written_meanwhile
                                             ? (std::set<std::string>{"a.mp3", "a.part.mp3"})
                                             : std::set<std::string>{"a.part.mp3"});
    EXPECT_TRUE(names_in(records.path()).empty());
  }
}

// One look-up of the temporary name that the drive could not answer is not
// a name it refuses: the track is saved under it.
TEST(FailingDestination, OneFailedLookUpOfTheTemporaryNameIsNoRefusedName) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  TempDir downloads;
  orvale_test::write_tone(downloads / "a.wav", {"wav", "pcm_s16le", 2, 44100, 0.2});
  drive.fail({{At::look_up, "*.part.mp3", EACCES, 1}});
  const auto done = dl::convert_to_mp3(downloads / "a.wav", drive.root(), "Banda", "Faixa", 192);
  drive.fail({});
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(names_in(drive.backing()), std::set<std::string>{"Banda - Faixa.mp3"});
}

// A destination renamed or removed on a drive that is still there is told
// as such, not as a drive that went away.
TEST(FailingDestination, ADestinationGoneFromItsPathOnADriveStillThereIsToldSo) {
  const struct {
    const char* what;
    std::function<void(const stdfs::path&)> lose;
  } cases[] = {
      {"renamed", [](const stdfs::path& d) { stdfs::rename(d, d.parent_path() / "Outra"); }},
      {"removed", [](const stdfs::path& d) { stdfs::remove(d); }},
      {"replaced",
       [](const stdfs::path& d) {
         stdfs::rename(d, d.parent_path() / "Velha");
         stdfs::create_directory(d);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir downloads, top;
    orvale_test::write_tone(downloads / "a.wav", {"wav", "pcm_s16le", 2, 44100, 0.2});
    const stdfs::path destination = top / "Downloads";
    stdfs::create_directory(destination);
    auto held = orvale_app_lib::fs::OpenFolder::open(destination);
    ASSERT_TRUE(held.ok());
    dl::FinishingOptions options;
    options.destination = std::make_shared<const orvale_app_lib::fs::OpenFolder>(std::move(*held));
    c.lose(destination);
    const auto done =
        dl::convert_to_mp3(downloads / "a.wav", destination, "Banda", "Faixa", 192, options);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message, "A pasta de destino '" + destination.string() +
                                        "' foi renomeada, movida ou apagada depois que o "
                                        "download começou.");
  }
}

// fusefat refuses a name it cannot hold as it refuses a folder it may not
// write: a plain name made in the same folder tells the two apart.
TEST(FailingDestination, ANameTheDriveRefusesIsNamedAsSuch) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  struct Case {
    const char* what;
    FaultDrive::Fault fault;
    std::string error;
  } cases[] = {
      {"a refused name",
       {At::create, "*Can\xC3\xA7*", EPERM},
       "O sistema de arquivos da unidade recusou o nome do arquivo \"Banda - "
       "Can\xC3\xA7\xC3\xA3o.mp3\"."},
      {"a folder it may not write",
       {At::create, "*", EPERM},
       "Sem permissão para acessar o arquivo ou a pasta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultDrive drive;
    TempDir downloads;
    orvale_test::write_tone(downloads / "a.wav", {"wav", "pcm_s16le", 2, 44100, 0.2});
    drive.fail({c.fault});
    const auto done =
        dl::convert_to_mp3(downloads / "a.wav", drive.root(), "Banda", "Can\xC3\xA7\xC3\xA3o", 192);
    drive.fail({});
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message, c.error);
    EXPECT_TRUE(names_in(drive.backing()).empty());
  }
}

// With the destination at the drive's top, a drive unmounted mid-batch
// leaves its path to the empty folder beneath: no later track is written
// there, nor reported finished.
TEST(FailingDestination, ADriveUnmountedMidBatchTakesNoMoreTracks) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  FaultDrive drive;
  TempDir downloads;
  orvale_test::write_tone(downloads / "a.wav", {"wav", "pcm_s16le", 2, 44100, 0.2});
  auto held = orvale_app_lib::fs::OpenFolder::open(drive.root());
  ASSERT_TRUE(held.ok());
  dl::FinishingOptions options;
  options.destination = std::make_shared<const orvale_app_lib::fs::OpenFolder>(std::move(*held));
  drive.fail({{At::detach, "*Primeira.part.mp3", 0}});
  const auto first =
      dl::convert_to_mp3(downloads / "a.wav", drive.root(), "Banda", "Primeira", 192, options);
  const auto later =
      dl::convert_to_mp3(downloads / "a.wav", drive.root(), "Banda", "Segunda", 192, options);
  for (const auto* done : {&first, &later}) {
    ASSERT_FALSE(done->ok()) << "answered as finished: " << done->value();
    EXPECT_EQ(done->error().message, "A pasta de destino '" + drive.root().string() +
                                         "' não está mais na unidade em que o download "
                                         "começou; a unidade pode ter sido desconectada.");
  }
  EXPECT_TRUE(names_in(drive.root()).empty());
  EXPECT_TRUE(names_in(drive.backing()).empty());
}

}  // namespace
