#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "commands/command.h"
#include "duplicates/trash_deletion.h"
#include "support/command_lookup.h"
#include "support/test_support.h"

namespace dups = orvale_app_lib::duplicates;
namespace fs = std::filesystem;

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

TEST_F(TrashTest, FolderReplacedByALinkSinceTheScanIsNotGoneThrough) {
  const fs::path user = home() / "user";
  const fs::path music = user / "linked";
  const fs::path elsewhere = user / "else";
  orvale_test::write_text(music / "sub/e.mp3", "scanned");
  orvale_test::write_text(elsewhere / "sub/e.mp3", "other");
  orvale_test::write_text(elsewhere / "Music/sub/e.mp3", "other too");
  hand_to_a_user(music);
  hand_to_a_user(user);
  const std::string scanned = (music / "sub/e.mp3").string();
  const std::string through_music = (user / "Music Link/sub/e.mp3").string();
  // Between the scan and the deletion, sub became a link to else/sub; and a
  // music folder reached through a link of the user's own.
  fs::rename(music / "sub", music / "sub.old");
  fs::create_directory_symlink(elsewhere / "sub", music / "sub");
  fs::create_directory_symlink(elsewhere / "Music", user / "Music Link");

  const std::string reason = "'; a pasta pode ter mudado desde a busca.";
  const std::pair<std::string, std::string> cases[] = {
      {scanned,
       "Caminho inválido: '" + scanned + "' passa pelo link '" + (music / "sub").string() + reason},
      {through_music, "Caminho inválido: '" + through_music + "' passa pelo link '" +
                          (user / "Music Link").string() + reason},
  };
  for (const auto& [path, refusal] : cases) {
    const auto outcomes = dups::delete_tracks_to_trash({path});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].deleted) << path;
    EXPECT_EQ(outcomes[0].error, refusal);
  }
  EXPECT_EQ(orvale_test::read_text(elsewhere / "sub/e.mp3"), "other");
  EXPECT_EQ(orvale_test::read_text(elsewhere / "Music/sub/e.mp3"), "other too");
  EXPECT_EQ(orvale_test::read_text(music / "sub.old/e.mp3"), "scanned");
  EXPECT_FALSE(fs::exists(trash() / "files" / "e.mp3"));
}

TEST_F(TrashTest, LinkOnlyTheAdministratorCanHaveMadeIsFollowed) {
  // Debian keeps /bin as root's link to usr/bin: the path is looked up
  // through it, and the file is then simply not there.
  if (!fs::is_symlink("/bin")) GTEST_SKIP() << "/bin is no link here";
  const auto outcomes = dups::delete_tracks_to_trash({"/bin/orvale-no-such-track.mp3"});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].deleted);
  EXPECT_EQ(outcomes[0].error, "O arquivo ou a pasta não existe");
  if (::geteuid() != 0) return;

  // A home below a system folder that root linked elsewhere.
  const fs::path system = home() / "system";
  orvale_test::write_text(home() / "disk/home/ana/Music/a.mp3", "a");
  fs::create_directories(system);
  ASSERT_EQ(::chmod(system.c_str(), 0755), 0);
  fs::create_directory_symlink(home() / "disk/home", system / "home");
  const std::string path = (system / "home/ana/Music/a.mp3").string();
  const auto moved = dups::delete_tracks_to_trash({path});
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(moved[0].deleted) << moved[0].error.value_or("");
  EXPECT_FALSE(fs::exists(home() / "disk/home/ana/Music/a.mp3"));
}

}  // namespace
