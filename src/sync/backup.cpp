#include "sync/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>

#include "fs/drive_flush.h"
#include "fs/file_io.h"
#include "fs/temporary_file.h"

namespace orvale_app_lib::sync::backup {

namespace {

constexpr const char* kBackupsFolder = "Orvale/backups";
constexpr int kMaxSuffix = 1000;

// Opened, not only looked up: a FUSE drive that ignores letter case may still
// answer a lookup of a spelling whose file was just removed. Nothing when
// there is no such file.
Result<std::optional<fs::UniqueFd>> open_source(const fs::OpenFolder& base,
                                                const std::filesystem::path& relative) {
  fs::UniqueFd fd(::openat(base.fd(), relative.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() >= 0) return std::optional<fs::UniqueFd>(std::move(fd));
  if (errno == ENOENT || errno == ENOTDIR) return std::optional<fs::UniqueFd>();
  return AppError::from_errno(errno);
}

// Into the run's backup folder `root`, at the source's relative path.
Result<void> copy_open_source(const fs::OpenFolder& root, const std::filesystem::path& relative,
                              int source) {
  ORVALE_ASSIGN(const std::string bytes, fs::read_all(source));
  std::optional<fs::OpenFolder> below;
  if (relative.has_parent_path()) {
    ORVALE_ASSIGN(fs::OpenFolder opened, root.make_and_open(relative.parent_path()));
    below.emplace(std::move(opened));
  }
  const fs::OpenFolder& folder = below ? *below : root;
  // A copy cut short (a kill, a full disk) stays in the temporary file and
  // never takes the place of a whole one.
  const std::filesystem::path file = relative.filename();
  const std::filesystem::path temporary = fs::temporary_beside(file);
  auto copied = folder.write(temporary, bytes);
  if (copied) copied = folder.rename(temporary, file);
  if (!copied) {
    (void)folder.remove(temporary);
    return copied;
  }
  // On the drive before the command answers, with the folder that names it.
  ORVALE_TRY(fs::written(folder.path() / file));
  if (below) ORVALE_TRY(fs::written(below->path()));
  return {};
}

}  // namespace

std::string new_session_id() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return std::string(text, n);
}

std::filesystem::path backup_root(const std::filesystem::path& base, const std::string& name) {
  return base / kBackupsFolder / name;
}

Session::Session(const fs::OpenFolder& base, std::string name)
    : base_(base), name_(std::move(name)) {}

Result<void> Session::copy(const std::filesystem::path& relative) {
  ORVALE_ASSIGN(const auto source, open_source(base_, relative));
  if (!source) return {};
  if (!root_) ORVALE_TRY(claim());
  return copy_open_source(*root_, relative, source->get());
}

Result<void> Session::claim() {
  ORVALE_ASSIGN(const fs::OpenFolder backups, base_.make_and_open(kBackupsFolder));
  for (int n = 1; n <= kMaxSuffix; ++n) {
    const std::string candidate = n == 1 ? name_ : name_ + "-" + std::to_string(n);
    if (::mkdirat(backups.fd(), candidate.c_str(), 0777) == 0) {
      name_ = candidate;
      ORVALE_ASSIGN(fs::OpenFolder root, backups.make_and_open(candidate));
      root_.emplace(std::move(root));
      // The run's folder, and the backups folder it may have made, are named
      // on the drive only once the folders holding them are flushed.
      ORVALE_TRY(fs::written(root_->path()));
      return fs::written(backups.path());
    }
    if (errno != EEXIST) return AppError::from_errno(errno);
  }
  return AppError::from_errno(EEXIST);
}

}  // namespace orvale_app_lib::sync::backup
