#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "commands/command.h"
#include "duplicates/trash_deletion.h"
#include "error/cause_text.h"
#include "support/bind_mount.h"
#include "support/command_lookup.h"
#include "support/fault_drive.h"
#include "support/fuse_drive.h"
#include "support/test_support.h"

namespace dups = orvale_app_lib::duplicates;
namespace fs = std::filesystem;
using At = orvale_test::FaultDrive::At;

namespace {

// GLib reads HOME and XDG_DATA_HOME once per process, so the whole suite
// shares one throwaway home; the files live inside it to share its volume.
class TrashTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new orvale_test::TempDir();
    setenv("HOME", home_->path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home_->path() / "data").c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }
  static fs::path home() { return home_->path(); }
  static fs::path trash() { return home() / "data/Trash"; }

  static orvale_test::TempDir* home_;
};

orvale_test::TempDir* TrashTest::home_ = nullptr;

TEST_F(TrashTest, MovesEachFileToTheTrashAndReportsEachFailureAlone) {
  const fs::path first = home() / "music/first.mp3";
  const fs::path missing = home() / "music/missing.mp3";
  const fs::path second = home() / "music/second.mp3";
  orvale_test::write_text(first, "one");
  orvale_test::write_text(second, "two");

  const auto outcomes =
      dups::delete_tracks_to_trash({first.string(), missing.string(), second.string()});

  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].path, first.string());
  EXPECT_TRUE(outcomes[0].deleted);
  EXPECT_EQ(outcomes[0].error, std::nullopt);
  EXPECT_EQ(outcomes[1].path, missing.string());
  EXPECT_FALSE(outcomes[1].deleted);
  ASSERT_TRUE(outcomes[1].error.has_value());
  EXPECT_FALSE(outcomes[1].error->empty());
  EXPECT_TRUE(outcomes[2].deleted);

  for (const auto& [file, content] : {std::pair{first, "one"}, std::pair{second, "two"}}) {
    const std::string name = file.filename().string();
    EXPECT_FALSE(fs::exists(file)) << name;
    EXPECT_EQ(orvale_test::read_text(trash() / "files" / name), content);
    const std::string info = orvale_test::read_text(trash() / "info" / (name + ".trashinfo"));
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
    EXPECT_NE(info.find("Path=" + file.string()), std::string::npos) << info;
  }
}

TEST_F(TrashTest, EmptyListAndRepeatedPath) {
  EXPECT_TRUE(dups::delete_tracks_to_trash({}).empty());

  const fs::path file = home() / "music/twice.mp3";
  orvale_test::write_text(file, "x");
  const auto outcomes = dups::delete_tracks_to_trash({file.string(), file.string()});
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_TRUE(outcomes[0].deleted);
  EXPECT_FALSE(outcomes[1].deleted);
  EXPECT_TRUE(outcomes[1].error.has_value());
}

TEST_F(TrashTest, PathHoldingNulRefusesTheWholeListBeforeAnyMove) {
  const fs::path song = home() / "music/song.mp3";
  const fs::path other = home() / "music/other.mp3";
  orvale_test::write_text(song, "only copy");
  orvale_test::write_text(other, "x");
  const std::string cut = song.string() + std::string("\0 (copy).mp3", 12);

  orvale_test::FakeAppHandle app;
  const auto answer =
      orvale_test::command("delete_duplicate_tracks").run({{"paths", {other.string(), cut}}}, app);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message,
            "invalid args `paths` for command `delete_duplicate_tracks`: invalid value: string " +
                orvale_app_lib::commands::Json(cut).dump() +
                ", expected a path without NUL characters");
  EXPECT_EQ(orvale_test::read_text(song), "only copy");
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(TrashTest, RelativePathIsRefusedInItsOutcome) {
  const fs::path folder = home() / "cwd";
  orvale_test::write_text(folder / "here.mp3", "x");
  const fs::path absolute = home() / "music/absolute.mp3";
  orvale_test::write_text(absolute, "y");
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  const auto outcomes = dups::delete_tracks_to_trash({"here.mp3", "./here.mp3", absolute.string()});
  fs::current_path(previous);

  ASSERT_EQ(outcomes.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(outcomes[i].deleted);
    EXPECT_EQ(outcomes[i].error, "Caminho inválido: '" + outcomes[i].path + "' não é absoluto.");
  }
  EXPECT_TRUE(fs::exists(folder / "here.mp3"));
  EXPECT_TRUE(outcomes[2].deleted);
  EXPECT_FALSE(fs::exists(absolute));
}

TEST_F(TrashTest, OnlyARegularAudioFileNamedPlainlyIsMoved) {
  const fs::path music = home() / "plain";
  const fs::path elsewhere = home() / "elsewhere";
  orvale_test::write_text(music / "x.mp3", "x");
  orvale_test::write_text(music / "a.mp3", "a");
  orvale_test::write_text(music / "notes.txt", "n");
  orvale_test::write_text(music / "._a.mp3", "apple double");
  fs::create_directories(elsewhere / "deeper");
  fs::create_directory_symlink(elsewhere / "deeper", music / "Link");
  fs::create_directories(music / "set.mp3");
  fs::create_symlink(music / "a.mp3", music / "link.mp3");
  const std::string m = music.string();

  const std::string dots = "' tem um componente '.' ou '..'.";
  const std::string not_regular =
      "' não é um arquivo comum; só arquivos de áudio vão para a Lixeira.";
  const std::string not_audio =
      "' não é um arquivo de áudio; só arquivos de áudio vão para a Lixeira.";
  const std::pair<std::string, std::string> cases[] = {
      // The link leads to elsewhere/deeper, whose parent holds no x.mp3.
      {m + "/Link/../x.mp3", "Caminho inválido: '" + m + "/Link/../x.mp3" + dots},
      {m + "/./a.mp3", "Caminho inválido: '" + m + "/./a.mp3" + dots},
      {m + "/a.mp3/./", "Caminho inválido: '" + m + "/a.mp3/./" + dots},
      {m + "/a.mp3/.", "Caminho inválido: '" + m + "/a.mp3/." + dots},
      {m + "/a.mp3/", "Caminho inválido: '" + m + "/a.mp3/' termina em '/'."},
      {m + "/set.mp3", "'" + m + "/set.mp3" + not_regular},
      {m + "/Link", "'" + m + "/Link" + not_regular},
      {m + "/link.mp3", "'" + m + "/link.mp3" + not_regular},
      {m + "/notes.txt", "'" + m + "/notes.txt" + not_audio},
      {m + "/._a.mp3", "'" + m + "/._a.mp3" + not_audio},
  };
  for (const auto& [path, reason] : cases) {
    const auto outcomes = dups::delete_tracks_to_trash({path});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].deleted) << path;
    EXPECT_EQ(outcomes[0].error, reason);
  }
  for (const char* name : {"x.mp3", "a.mp3", "notes.txt", "._a.mp3", "set.mp3", "Link", "link.mp3"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(music / name))) << name;
  EXPECT_TRUE(fs::is_directory(elsewhere / "deeper"));
  EXPECT_FALSE(fs::exists(trash() / "files" / "x.mp3"));
  EXPECT_FALSE(fs::exists(trash() / "files" / "a.mp3"));
}

// Makes the folder one that a user other than the administrator may change,
// as the user's own folders are; a test run as root owns all it makes.
void hand_to_a_user(const fs::path& folder) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  }
}

// The usual ways to reach music on a second disk: the music folder linked
// from the home (~/Music -> the drive's Music), the drives' folder itself a
// link (/media/dj -> /run/media/dj), or the drive's Music bound into the
// home. Each file goes to the Trash of the drive that holds it, recorded
// there by its path on that drive.
TEST_F(TrashTest, AFileBehindLinksGoesToTheTrashOfTheDriveThatHoldsIt) {
  ORVALE_SKIP_WITHOUT_DRIVE(orvale_test::DriveFormat::exfat);
  orvale_test::FuseDrive drive(orvale_test::DriveFormat::exfat);
  orvale_test::write_text(drive / "Music/Techno/t1.mp3", "t1");
  orvale_test::write_text(drive / "Music/House/a1.mp3", "a1");
  orvale_test::write_text(drive / "Music/House/h1.mp3", "h1");
  orvale_test::write_text(drive / "Music/House/b.mp3", "b");
  orvale_test::write_text(drive / "Music/House/notes.txt", "n");
  const fs::path user = home() / "dj";
  fs::create_directories(user);
  hand_to_a_user(user);
  fs::create_directory_symlink(drive / "Music", user / "Music");
  fs::create_directories(home() / "media");
  fs::create_directory_symlink(drive.root().parent_path(), home() / "media/dj");
  const fs::path drive_name = drive.root().filename();
  const fs::path linked = user / "Music";
  const fs::path through_media = home() / "media/dj" / drive_name / "Music";
  const orvale_test::BindMount bound(drive / "Music", user / "Bound");
  // exFAT has no links: the linked file's own link lies in the home.
  fs::create_directories(user / "Picks");
  fs::create_symlink(drive / "Music/House/b.mp3", user / "Picks/link.mp3");

  const std::string not_regular =
      "' não é um arquivo comum; só arquivos de áudio vão para a Lixeira.";
  struct Case {
    std::string path;
    std::string on_drive;  // the file's path on the drive when it goes, else ""
    std::string refusal;
  };
  const Case cases[] = {
      {(linked / "Techno/t1.mp3").string(), "Music/Techno/t1.mp3", ""},
      {(through_media / "House/a1.mp3").string(), "Music/House/a1.mp3", ""},
      {(user / "Bound/House/h1.mp3").string(), "Music/House/h1.mp3", ""},
      // What the path names itself is still judged as it stands.
      {(user / "Picks/link.mp3").string(), "",
       "'" + (user / "Picks/link.mp3").string() + not_regular},
      {(linked / "House/../House/b.mp3").string(), "",
       "Caminho inválido: '" + (linked / "House/../House/b.mp3").string() +
           "' tem um componente '.' ou '..'."},
      {(linked / "House/notes.txt").string(), "",
       "'" + (linked / "House/notes.txt").string() +
           "' não é um arquivo de áudio; só arquivos de áudio vão para a Lixeira."},
      {(linked / "House/gone.mp3").string(), "", "O arquivo ou a pasta não existe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto outcomes = dups::delete_tracks_to_trash({c.path});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].path, c.path);
    if (c.on_drive.empty()) {
      EXPECT_FALSE(outcomes[0].deleted);
      EXPECT_EQ(outcomes[0].error, c.refusal);
      continue;
    }
    EXPECT_TRUE(outcomes[0].deleted) << outcomes[0].error.value_or("");
    const std::string name = fs::path(c.on_drive).filename().string();
    EXPECT_FALSE(fs::exists(drive / c.on_drive));
    EXPECT_EQ(orvale_test::read_text(drive / ".Trash-0/files" / name), name.substr(0, 2));
    EXPECT_THAT(orvale_test::read_text(drive / ".Trash-0/info" / (name + ".trashinfo")),
                ::testing::HasSubstr("\nPath=" + c.on_drive + "\n"));
  }
  EXPECT_EQ(orvale_test::read_text(drive / "Music/House/b.mp3"), "b");
  EXPECT_TRUE(fs::is_symlink(user / "Picks/link.mp3"));
  EXPECT_TRUE(fs::exists(drive / "Music/House/notes.txt"));
}

// A drive with no free cluster left takes the move into its Trash but not
// the record of where the file came from: the file stays where it was.
TEST_F(TrashTest, OnAFullDriveATrackWhoseRecordCannotBeWrittenStaysWhereItWas) {
  ORVALE_SKIP_WITHOUT_DRIVE(orvale_test::DriveFormat::exfat);
  orvale_test::FuseDrive drive(orvale_test::DriveFormat::exfat);
  orvale_test::write_text(drive / "Music/a.mp3", "a");
  fs::create_directories(drive / ".Trash-0/info");
  fs::create_directories(drive / ".Trash-0/files");
  // Every cluster taken, down to the last byte a write can place.
  const int filler = ::open((drive / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(filler, 0);
  const std::string chunk(1 << 20, 'x');
  for (std::size_t size = chunk.size(); size > 0; size /= 16)
    while (::write(filler, chunk.data(), size) > 0) {
    }
  ::close(filler);
  const auto outcomes = dups::delete_tracks_to_trash({(drive / "Music/a.mp3").string()});
  ASSERT_EQ(outcomes.size(), 1u);
  if (outcomes[0].deleted) {
    EXPECT_THAT(orvale_test::read_text(drive / ".Trash-0/info/a.mp3.trashinfo"),
                ::testing::HasSubstr("\nPath=Music/a.mp3\nDeletionDate="));
  } else {
    EXPECT_EQ(orvale_test::read_text(drive / "Music/a.mp3"), "a");
    EXPECT_FALSE(fs::exists(drive / ".Trash-0/files/a.mp3"));
    EXPECT_FALSE(fs::exists(drive / ".Trash-0/info/a.mp3.trashinfo"));
  }
}

// The Trash's record is what lets the desktop put a file back: a file whose
// record the drive did not keep whole is no deleted file, it goes back where
// it was. A fault at any call that writes the record, and a drive that takes
// the record's bytes and keeps none.
TEST_F(TrashTest, ATrackWhoseTrashRecordTheDriveDidNotKeepStaysWhereItWas) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  const char* const kRecords = ".Trash-*/info/*";
  const orvale_test::FaultDrive::Fault faults[] = {
      {At::create, kRecords, ENOSPC}, {At::write, kRecords, ENOSPC}, {At::write, kRecords, EIO},
      {At::flush, kRecords, EIO},     {At::rename, kRecords, EROFS}, {At::short_write, kRecords, 0},
      {At::lost_write, kRecords, 0},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault.at));
    SCOPED_TRACE(fault.err);
    orvale_test::FaultDrive drive;
    const std::string bytes = "one";
    orvale_test::write_text(drive.backing() / "m/one.mp3", bytes);
    // An older file of the same name in the Trash, with its own whole record.
    orvale_test::write_text(drive.backing() / ".Trash-0/files/one.mp3", "older");
    orvale_test::write_text(drive.backing() / ".Trash-0/info/one.mp3.trashinfo",
                            "[Trash Info]\nPath=old/one.mp3\nDeletionDate=2020-01-01T00:00:00\n");
    const std::string path = (drive.root() / "m/one.mp3").string();
    drive.fail({fault});

    const auto outcomes = dups::delete_tracks_to_trash({path});
    drive.fail({});
    ASSERT_EQ(outcomes.size(), 1u);
    if (outcomes[0].deleted) {
      const std::string record =
          orvale_test::read_text(drive.backing() / ".Trash-0/info/one.2.mp3.trashinfo");
      EXPECT_THAT(record, ::testing::HasSubstr("\nPath=m/one.mp3\nDeletionDate="));
      EXPECT_EQ(orvale_test::read_text(drive.backing() / ".Trash-0/files/one.2.mp3"), bytes);
    } else {
      EXPECT_EQ(orvale_test::read_text(drive.backing() / "m/one.mp3"), bytes);
      EXPECT_FALSE(fs::exists(drive.backing() / ".Trash-0/files/one.2.mp3"));
      EXPECT_FALSE(fs::exists(drive.backing() / ".Trash-0/info/one.2.mp3.trashinfo"));
      ASSERT_TRUE(outcomes[0].error.has_value());
      EXPECT_THAT(*outcomes[0].error, ::testing::Not(::testing::HasSubstr("Unable")));
    }
    EXPECT_EQ(orvale_test::read_text(drive.backing() / ".Trash-0/files/one.mp3"), "older");
    if (fault.at == At::lost_write) {
      EXPECT_FALSE(outcomes[0].deleted);
    }
  }
}

// What one delete left on a fault drive, judged against its answer: a file
// said deleted lies in the drive's Trash with a whole record; a file said not
// deleted is where it was, with nothing of it in the Trash, or the answer says
// that what lies in the Trash could not be checked, and why. Never both
// places, never neither, never GLib's English. (A record GLib made empty
// before a failure, naming nothing, may stay.)
void expect_answer_borne_out(const orvale_test::FaultDrive& drive, const std::string& name,
                             const std::string& escaped, const dups::DeleteOutcome& outcome,
                             int err) {
  const fs::path original = drive.backing() / "m" / name;
  const fs::path trash = drive.backing() / ".Trash-0";
  std::vector<fs::path> trashed;
  if (fs::exists(trash / "files"))
    for (const auto& entry : fs::directory_iterator(trash / "files")) trashed.push_back(entry);
  const bool in_place = fs::exists(original);
  ASSERT_LE(trashed.size(), 1u);
  ASSERT_NE(in_place, trashed.size() == 1) << outcome.error.value_or("deleted");
  EXPECT_EQ(orvale_test::read_text(in_place ? original : trashed[0]), "bytes");
  if (outcome.deleted) {
    const fs::path record = trash / "info" / (trashed[0].filename().string() + ".trashinfo");
    // From the drive's top, or whole where the Trash could not tell the top.
    const std::string whole = (drive.root() / "m").string() + "/" + escaped;
    EXPECT_THAT(orvale_test::read_text(record),
                ::testing::AnyOf(
                    ::testing::StartsWith("[Trash Info]\nPath=m/" + escaped + "\nDeletionDate="),
                    ::testing::StartsWith("[Trash Info]\nPath=" + whole + "\nDeletionDate=")));
    return;
  }
  ASSERT_TRUE(outcome.error.has_value());
  const std::string& error = *outcome.error;
  for (const std::string& english :
       std::vector<std::string>{"Unable", "Error", "trash", std::strerror(err)})
    EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr(english)));
  if (!in_place) {
    EXPECT_THAT(error, ::testing::StartsWith("O arquivo saiu do lugar para a Lixeira, mas não foi "
                                             "possível conferir o registro"));
    EXPECT_THAT(error, ::testing::HasSubstr(orvale_app_lib::errno_text(err)));
  } else if (fs::exists(trash / "info")) {
    for (const auto& record : fs::directory_iterator(trash / "info"))
      EXPECT_THAT(orvale_test::read_text(record), ::testing::Not(::testing::HasSubstr(escaped)));
  }
}

// One failed look-up anywhere in a delete, the Trash service's own or the
// check of the record after it, and a move into the Trash that was made but
// answered an error (GLib then removes the record it wrote): the answer
// is what the disk shows, and a file that left its place gets its record.
TEST_F(TrashTest, OneFailedCallAnywhereInADeleteLeavesAnAnswerTheDiskBearsOut) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  orvale_test::FaultDrive drive;
  // A name the record must escape, as the Trash writes it.
  const std::string name = "Ação #1.mp3";
  const std::string escaped = "A%C3%A7%C3%A3o%20%231.mp3";
  const std::string path = (drive.root() / "m" / name).string();
  struct Case {
    At at;
    const char* pattern;
    int after;
    int err;
  };
  std::vector<Case> cases;
  for (const int err : {EIO, EACCES, ENOTCONN, ESTALE, ETIMEDOUT}) {
    cases.push_back({At::rename_lie, "m/*", 0, err});
    // The check after the move: the file's folder, the drive's top, the
    // Trash's file and record, each asked a few times.
    for (const char* place : {"m", "", ".Trash-0/files/*", ".Trash-0/info/*"})
      for (int after = 0; after < 6; ++after) cases.push_back({At::look_up, place, after, err});
  }
  // Every look-up on the way, the Trash service's own among them.
  for (int after = 0; after < 40; ++after) cases.push_back({At::look_up, "*", after, EIO});
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.at) << " '" << c.pattern << "' "
                                      << std::strerror(c.err) << " after " << c.after);
    fs::remove_all(drive.backing());
    orvale_test::write_text(drive.backing() / "m" / name, "bytes");
    drive.fail({{c.at, c.pattern, c.err, 1, c.after}});
    const auto outcomes = dups::delete_tracks_to_trash({path});
    drive.fail({});
    ASSERT_EQ(outcomes.size(), 1u);
    expect_answer_borne_out(drive, name, escaped, outcomes[0], c.err);
    if (c.at == At::rename_lie) {
      EXPECT_TRUE(outcomes[0].deleted) << *outcomes[0].error;
    }
  }
}

// A move made but answered an error, whose record cannot be written either:
// the file goes back where it was, or says where it was left.
TEST_F(TrashTest, AMoveAnsweredAsFailedWhoseRecordCannotBeWrittenGoesBack) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  orvale_test::FaultDrive drive;
  const std::string path = (drive.root() / "m/one.mp3").string();
  const orvale_test::FaultDrive::Fault lied{At::rename_lie, "m/one.mp3", EIO, 1};
  struct Case {
    std::vector<orvale_test::FaultDrive::Fault> faults;
    bool back;
    std::string error;
  };
  const std::string no_record = "A Lixeira não gravou o registro que permite restaurar o arquivo";
  const Case cases[] = {
      {{lied, {At::create, ".Trash-0/info/.*", ENOSPC}},
       true,
       no_record + " (Não há espaço livre no disco); ele foi deixado onde estava."},
      {{lied, {At::lost_write, ".Trash-0/info/.*", 0}},
       true,
       no_record + " (o disco está cheio ou falhou?); ele foi deixado onde estava."},
      {{lied, {At::create, ".Trash-0/info/.*", ENOSPC}, {At::rename, ".Trash-0/files/*", EIO}},
       false,
       no_record + ", e ele não pôde voltar ao lugar: ficou em '" +
           (drive.root() / ".Trash-0/files/one.mp3").string() + "' (" +
           orvale_app_lib::errno_text(EIO) + ")."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    fs::remove_all(drive.backing());
    orvale_test::write_text(drive.backing() / "m/one.mp3", "bytes");
    drive.fail(c.faults);
    const auto outcomes = dups::delete_tracks_to_trash({path});
    drive.fail({});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].deleted);
    EXPECT_EQ(outcomes[0].error, c.error);
    EXPECT_EQ(fs::exists(drive.backing() / "m/one.mp3"), c.back);
    EXPECT_EQ(fs::exists(drive.backing() / ".Trash-0/files/one.mp3"), !c.back);
    EXPECT_FALSE(fs::exists(drive.backing() / ".Trash-0/info/one.mp3.trashinfo"));
  }
}

}  // namespace
