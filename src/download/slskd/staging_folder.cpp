/*
 * Creates a private, uniquely named staging folder in the system temporary folder; the folder is
 * made inside OwnTempFolders::process().make and removed through the same object.
 */
#include "download/slskd/staging_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "download/own_temp_folders.h"

namespace orvale_app_lib::download::slskd {

Result<std::filesystem::path> create_staging_folder() {
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) return AppError::from_io(ec);
  // Makes the temporary folder itself when it is absent, so the mkdir below only has to create the
  // last component.
  std::filesystem::create_directories(temp, ec);
  if (ec) return AppError::from_io(ec);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  const std::string base = "orvale-slskd-" + std::to_string(::getpid()) + "-" + std::to_string(ms);
  return OwnTempFolders::process().make([&]() -> Result<std::filesystem::path> {
    for (int n = 1;; ++n) {
      const std::filesystem::path folder = temp / (n == 1 ? base : base + "-" + std::to_string(n));
      // mkdir fails with EEXIST on a taken name instead of reusing it, so a clash just moves on to
      // the next suffix, e.g. base-2; mode 0700 lets only the owner in.
      if (::mkdir(folder.c_str(), 0700) == 0) return folder;
      if (errno != EEXIST) return AppError::from_errno(errno);
    }
  });
}

void remove_staging_folder(const std::filesystem::path& folder) {
  OwnTempFolders::process().remove(folder);
}

}  // namespace orvale_app_lib::download::slskd
