/*
 * Tests config::load and config::save on the config.json file in a given folder. A missing file
 * loads as the default AppConfig and creates nothing; save writes an exact text and creates
 * missing parent folders. A table of inputs fixes which files load and which are refused with a
 * message. Unknown keys are ignored and then dropped by the next save, and a file that cannot be
 * read, whether a folder, a bad byte or a failed look-up on a FaultDrive, is an error rather than
 * the defaults.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/fault_drive.h"
#include "support/test_support.h"

namespace cfg = orvale_app_lib::config;
using orvale_test::read_text;
using orvale_test::TempDir;
using orvale_test::write_text;

namespace {

// The exact bytes save writes for a default AppConfig: two-space indent, this key order and no
// final newline.
const char* kDefaultText =
    "{\n"
    "  \"music_library_path\": null,\n"
    "  \"serato_library_path\": null,\n"
    "  \"sort_alphabetically\": true,\n"
    "  \"download_destination_path\": null,\n"
    "  \"soulseek_username\": null,\n"
    "  \"slskd_port\": 5030,\n"
    "  \"slskd_host\": \"127.0.0.1\",\n"
    "  \"soulseek_share_enabled\": false,\n"
    "  \"soulseek_share_path\": null,\n"
    "  \"installation_id\": null,\n"
    "  \"onboarding_completed\": false\n"
    "}";

TEST(ConfigFile, MissingFileReadsAsDefaultsAndCreatesNothing) {
  TempDir tmp;
  auto dir = tmp / "nested/app";
  auto loaded = cfg::load(dir);
  ASSERT_TRUE(loaded.ok());
  // The loaded value must equal a default-built AppConfig, field for field.
  EXPECT_EQ(*loaded, cfg::AppConfig{});
  EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(ConfigFile, SaveWritesTheExactFormAndCreatesParents) {
  TempDir tmp;
  auto dir = tmp / "a/b/app";
  ASSERT_TRUE(cfg::save(dir, cfg::AppConfig{}).ok());
  EXPECT_EQ(read_text(dir / "config.json"), kDefaultText);

  cfg::AppConfig c;
  c.music_library_path = "/música/ação";
  // An empty installation id differs from null and must come back as present.
  c.installation_id = "";
  // 65535, the largest port number, is saved and loaded back; 70000 is refused in the read table
  // below.
  c.slskd_port = 65535;
  ASSERT_TRUE(cfg::save(dir, c).ok());
  auto back = cfg::load(dir);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, c);  // the empty installation id stays present
  EXPECT_NE(read_text(dir / "config.json").find("\"music_library_path\": \"/música/ação\",\n"),
            std::string::npos);
}

TEST(ConfigFile, ReadRules) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"{}", true},
      {"{\"soulseek_username\": null, \"extra\": [1, 2]}", true},
      {"{\"sort_alphabetically\": null}", false},
      {"{\"slskd_host\": null}", false},
      {"{\"slskd_port\": 70000}", false},
      {"{\"slskd_port\": -1}", false},
      {"{\"slskd_port\": \"5030\"}", false},
      {"{\"onboarding_completed\": 1}", false},
      {"[]", false},
      {"", false},
      {"{", false},
      {"\xEF\xBB\xBF{}", false},  // a byte order mark is not JSON
      {"{\"slskd_port\": 1, \"slskd_port\": 2}", false},
      {"{\"extra\": 1, \"extra\": 2}", true},  // an ignored key may repeat
  };
  // A fresh folder for each case keeps one case's file from being read by the next.
  for (const auto& c : cases) {
    TempDir tmp;
    write_text(tmp / "config.json", c.text);
    auto loaded = cfg::load(tmp.path());
    EXPECT_EQ(loaded.ok(), c.ok) << c.text;
    if (!loaded.ok()) {
      EXPECT_FALSE(loaded.error().message.empty()) << c.text;
    }
  }
}

TEST(ConfigFile, ExtraKeyIsDroppedAtNextSave) {
  TempDir tmp;
  write_text(tmp / "config.json", "{\"extra\": true, \"slskd_port\": 1}");
  auto loaded = cfg::load(tmp.path());
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->slskd_port, 1);
  ASSERT_TRUE(cfg::save(tmp.path(), *loaded).ok());
  EXPECT_EQ(read_text(tmp / "config.json").find("extra"), std::string::npos);
}

TEST(ConfigFile, UnreadableFileIsAnErrorNotTheDefaults) {
  TempDir tmp;
  // A folder named config.json exists, so load sees a path but no file.
  std::filesystem::create_directories(tmp / "config.json");  // a folder in its place
  auto loaded = cfg::load(tmp.path());
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().message, "É uma pasta, não um arquivo");

  TempDir bad;
  // The byte 0xFF never occurs in valid UTF-8, so the host string is refused.
  write_text(bad / "config.json", std::string("{\"slskd_host\": \"\xff\"}"));
  EXPECT_FALSE(cfg::load(bad.path()).ok());
}

// A settings file the drive fails to show is no missing file: its look-up
// answers the error, and the file stays as the user left it.
TEST(ConfigFile, AFailedLookUpIsAnErrorAndTheFileIsKept) {
  // Skips the test when a FaultDrive cannot be set up on this machine.
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  orvale_test::FaultDrive drive;
  const std::string saved = "{\"music_library_path\": \"/m\", \"onboarding_completed\": true}";
  write_text(drive.backing() / "config.json", saved);
  // For each of three errno values, the message must quote the full path and that value's
  // errno_text.
  for (int err : {EIO, EACCES, ENOTCONN}) {
    SCOPED_TRACE(err);
    drive.fail({{orvale_test::FaultDrive::At::look_up, "config.json", err}});
    const auto loaded = cfg::load(drive.root());
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().message, "Não foi possível ler '" +
                                          (drive.root() / "config.json").string() +
                                          "': " + orvale_app_lib::errno_text(err) + ".");
  }
  // With the faults cleared, the file still holds the saved text and loads normally.
  drive.fail({});
  EXPECT_EQ(read_text(drive.backing() / "config.json"), saved);
  EXPECT_EQ(cfg::load(drive.root())->music_library_path, "/m");
}

}  // namespace
