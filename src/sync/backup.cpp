#include "sync/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "fs/file_io.h"
#include "fs/temporary_file.h"

namespace orvale_app_lib::sync::backup {

namespace {

constexpr const char* kBackupsFolder = "Orvale/backups";
constexpr int kMaxSuffix = 1000;

// Opened, not only looked up: a FUSE drive that ignores letter case may still
// answer a lookup of a spelling whose file was just removed.
bool has_metadata(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT && errno != ENOTDIR;
  ::close(fd);
  return true;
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

Result<void> backup_file(const std::filesystem::path& base, const std::string& name,
                         const std::filesystem::path& relative) {
  const std::filesystem::path source = base / relative;
  if (!has_metadata(source)) return {};
  const std::filesystem::path destination = backup_root(base, name) / relative;
  ORVALE_TRY(fs::create_dir_all(destination.parent_path()));
  // A copy cut short (a kill, a full disk) stays in the temporary file and
  // never takes the place of a whole one.
  const std::filesystem::path temporary = fs::temporary_beside(destination);
  auto copied = fs::copy_contents(source, temporary);
  std::error_code ec;
  if (copied) std::filesystem::rename(temporary, destination, ec);
  if (!copied || ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    if (!copied) return copied;
    return AppError::from_io(ec);
  }
  return {};
}

Session::Session(std::filesystem::path base, std::string name)
    : base_(std::move(base)), name_(std::move(name)) {}

Result<void> Session::copy(const std::filesystem::path& relative) {
  if (!claimed_ && has_metadata(base_ / relative)) ORVALE_TRY(claim());
  return backup_file(base_, name_, relative);
}

Result<void> Session::claim() {
  ORVALE_TRY(fs::create_dir_all(base_ / kBackupsFolder));
  for (int n = 1; n <= kMaxSuffix; ++n) {
    const std::string candidate = n == 1 ? name_ : name_ + "-" + std::to_string(n);
    if (::mkdir(backup_root(base_, candidate).c_str(), 0777) == 0) {
      name_ = candidate;
      claimed_ = true;
      return {};
    }
    if (errno != EEXIST) return AppError::from_errno(errno);
  }
  return AppError::from_errno(EEXIST);
}

}  // namespace orvale_app_lib::sync::backup
