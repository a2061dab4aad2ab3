/*
 * Runs one scenario over three rename functions held as the same std::function type: each must
 * refuse a taken destination with file_exists and leave both files' contents as they were, must
 * move onto a free name and drop the source, and must report a missing source as
 * no_such_file_or_directory.
 */
#include "download/finishing/no_replace_rename.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/test_support.h"

namespace dl = orvale_app_lib::download;
using orvale_test::read_text;
using orvale_test::TempDir;
using orvale_test::write_text;

namespace {

using Rename =
    std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)>;

// The kernel's no-replace rename and both fallbacks behave alike.
TEST(RenameNoReplace, MovesOntoAFreeNameAndNeverOverATakenOne) {
  const std::pair<const char*, Rename> ways[] = {
      {"renameat2",
       [](const auto& from, const auto& to) { return dl::rename_no_replace(from, to); }},
      {"link", [](const auto& from, const auto& to) { return dl::rename_by_link(from, to); }},
      {"placeholder",
       [](const auto& from, const auto& to) { return dl::rename_onto_placeholder(from, to); }},
  };
  for (const auto& [name, rename] : ways) {
    // Each way gets a fresh folder, so one way's files never meet the next way's.
    TempDir dir;
    write_text(dir / "a.part.mp3", "new");
    write_text(dir / "taken.mp3", "old");

    EXPECT_EQ(rename(dir / "a.part.mp3", dir / "taken.mp3"), std::errc::file_exists) << name;
    EXPECT_EQ(read_text(dir / "taken.mp3"), "old") << name;
    EXPECT_EQ(read_text(dir / "a.part.mp3"), "new") << name;

    // A default error_code converts to false, so EXPECT_FALSE here means the move succeeded.
    EXPECT_FALSE(rename(dir / "a.part.mp3", dir / "free.mp3")) << name;
    EXPECT_EQ(read_text(dir / "free.mp3"), "new") << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "a.part.mp3")) << name;

    // A failing move leaves no placeholder behind.
    EXPECT_EQ(rename(dir / "gone.part.mp3", dir / "other.mp3"),
              std::errc::no_such_file_or_directory)
        << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "other.mp3")) << name;
  }
}

}  // namespace
