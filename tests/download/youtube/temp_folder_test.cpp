/*
 * Checks that make_youtube_temp_folder gives a fresh, empty, owner-only folder in the system
 * temporary folder, even when folders already sit under the names derived from this process id and
 * the current and following milliseconds. The name format is pinned through
 * youtube_temp_folder_name, the result must be none of the 205 placed paths, and removal must
 * delete it. The placed folders, each holding a child so they are not empty, are removed last.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "download/youtube_temp_folder.h"

namespace dl = orvale_app_lib::download;
namespace fs = std::filesystem;

namespace {

TEST(YoutubeTempFolder, IsANewPrivateFolderEvenWhenItsNameIsTaken) {
  EXPECT_EQ(dl::youtube_temp_folder_name(4242, 1700000000123), "orvale-yt-4242-1700000000123");

  // Someone placed folders under the names of the coming milliseconds.
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::vector<fs::path> placed;
  for (int i = -5; i < 200; ++i) {
    placed.push_back(fs::temp_directory_path() / dl::youtube_temp_folder_name(::getpid(), now + i));
    fs::create_directory(placed.back());
    fs::create_directory(placed.back() / "theirs");
  }
  auto folder = dl::make_youtube_temp_folder();
  ASSERT_TRUE(folder.ok()) << folder.error().message;
  EXPECT_EQ(std::find(placed.begin(), placed.end(), *folder), placed.end()) << *folder;
  EXPECT_EQ(folder->parent_path(), fs::temp_directory_path());
  EXPECT_EQ(folder->filename().string().rfind("orvale-yt-" + std::to_string(::getpid()) + "-", 0),
            0u);
  EXPECT_TRUE(fs::is_empty(*folder));
  struct stat st {};
  ASSERT_EQ(::stat(folder->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  dl::remove_youtube_temp_folder(*folder);
  EXPECT_FALSE(fs::exists(*folder));
  for (const auto& p : placed) fs::remove_all(p);
}

}  // namespace
