#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.h"

namespace orvale_app_lib::download {

// A single link's download, and the YouTube attempt of a batch track.
inline constexpr std::string_view kYoutubeTempPrefix = "orvale-yt-";
inline constexpr std::string_view kYoutubeFallbackPrefix = "orvale-yt-fallback-";

// "{prefix}{pid}-{millis}".
std::string youtube_temp_folder_name(long pid, std::int64_t millis,
                                     std::string_view prefix = kYoutubeTempPrefix);

// A new folder of that name, for this process and the current UTC time, in
// the system temporary folder; only this user can enter it. The name is never
// one that already exists: another download that started in the same
// millisecond, or a folder someone else placed there, moves it on by one.
Result<std::filesystem::path> make_youtube_temp_folder(
    std::string_view prefix = kYoutubeTempPrefix);

// Removes the folder and everything in it; failures are ignored.
void remove_youtube_temp_folder(const std::filesystem::path& folder);

// Removes the folder on every way out, thrown ones included.
class TempFolderGuard {
 public:
  explicit TempFolderGuard(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~TempFolderGuard() { remove(); }
  TempFolderGuard(const TempFolderGuard&) = delete;
  TempFolderGuard& operator=(const TempFolderGuard&) = delete;
  void remove() {
    if (!folder_.empty()) remove_youtube_temp_folder(folder_);
    folder_.clear();
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace orvale_app_lib::download
