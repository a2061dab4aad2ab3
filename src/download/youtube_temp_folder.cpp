#include "download/youtube_temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "download/own_temp_folders.h"

namespace orvale_app_lib::download {

std::string youtube_temp_folder_name(long pid, std::int64_t millis, std::string_view prefix) {
  return std::string(prefix) + std::to_string(pid) + "-" + std::to_string(millis);
}

Result<std::filesystem::path> make_youtube_temp_folder(std::string_view prefix) {
  std::error_code ec;
  const auto base = std::filesystem::temp_directory_path(ec);
  if (ec) return AppError::from_io(ec);
  std::filesystem::create_directories(base, ec);
  if (ec) return AppError::from_io(ec);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return OwnTempFolders::process().make([&]() -> Result<std::filesystem::path> {
    // The temporary folder is shared with other users: a name that is taken
    // is never entered, and a new one is created for this user alone.
    for (std::int64_t step = 0;; ++step) {
      auto folder =
          base / youtube_temp_folder_name(static_cast<long>(::getpid()), millis + step, prefix);
      if (::mkdir(folder.c_str(), 0700) == 0) return folder;
      if (errno != EEXIST || step >= 1000) return AppError::from_errno(errno);
    }
  });
}

void remove_youtube_temp_folder(const std::filesystem::path& folder) {
  OwnTempFolders::process().remove(folder);
}

}  // namespace orvale_app_lib::download
