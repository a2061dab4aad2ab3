/*
 * Tests dialog_start_folder, which opens on the saved folder only when it is an absolute path to
 * an existing directory. An unset, empty, missing, relative or file path falls back to the home
 * path passed in.
 */
#include <gtest/gtest.h>

#include "platform/linux/gtk_desktop_app.h"
#include "support/test_support.h"

namespace pl = orvale_app_lib::platform;

namespace {

TEST(DialogStartFolder, OpensOnTheSettingsFolderOnlyWhenItIsOne) {
  orvale_test::TempDir dir;
  std::filesystem::create_directories(dir / "Música");
  orvale_test::write_text(dir / "track.mp3", "");
  const std::filesystem::path home = dir / "home";
  const struct {
    std::optional<std::string> wanted;
    std::filesystem::path opened;
  } cases[] = {
      {(dir / "Música").string(), dir / "Música"},
      {std::nullopt, home},
      {"", home},
      {(dir / "gone").string(), home},  // a drive that is not plugged in
      {(dir / "track.mp3").string(), home},
      {"Música", home},  // relative: no folder the user chose
  };
  for (const auto& c : cases) {
    // value_or gives the unset case a readable label in the failure message.
    EXPECT_EQ(pl::dialog_start_folder(c.wanted, home), c.opened) << c.wanted.value_or("(unset)");
  }
}

}  // namespace
