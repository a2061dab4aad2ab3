#include "download/own_temp_folders.h"

#include <unistd.h>

#include "fs/look_up.h"
#include "platform/helper_process.h"

namespace orvale_app_lib::download {

namespace {

void remove_folder(const std::filesystem::path& folder) {
  // Only the program's own folder: a failed look-up leaves it for the sweep.
  const fs::LookUp found = fs::look_up(folder, fs::Links::keep);
  if (!found.is(fs::Kind::folder) || found.status().st_uid != ::getuid()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);  // removes links, never what they point to
}

}  // namespace

OwnTempFolders& OwnTempFolders::process() {
  // Never destroyed: tasks may still use it while the process ends.
  static auto* folders = new OwnTempFolders;
  return *folders;
}

Result<std::filesystem::path> OwnTempFolders::make(
    const std::function<Result<std::filesystem::path>()>& make) {
  std::lock_guard lock(mu_);
  if (ended_) return AppError(platform::kProgramEnding);
  auto made = make();
  if (made) folders_.insert(*made);
  return made;
}

void OwnTempFolders::remove(const std::filesystem::path& folder) {
  remove_folder(folder);
  std::lock_guard lock(mu_);
  folders_.erase(folder);
}

void OwnTempFolders::remove_all() {
  std::set<std::filesystem::path> left;
  {
    std::lock_guard lock(mu_);
    ended_ = true;
    left.swap(folders_);
  }
  for (const auto& folder : left) remove_folder(folder);
}

}  // namespace orvale_app_lib::download
