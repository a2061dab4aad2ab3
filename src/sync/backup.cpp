#include "sync/backup.h"

#include <sys/stat.h>

#include <ctime>

#include "fs/file_io.h"

namespace orvale_app_lib::sync::backup {

std::string new_session_id() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return std::string(text, n);
}

std::filesystem::path backup_root(const std::filesystem::path& base, const std::string& name) {
  return base / "Orvale/backups" / name;
}

Result<void> backup_file(const std::filesystem::path& base, const std::string& name,
                         const std::filesystem::path& relative) {
  const std::filesystem::path source = base / relative;
  struct stat st;
  if (::stat(source.c_str(), &st) != 0) return {};
  const std::filesystem::path destination = backup_root(base, name) / relative;
  ORVALE_TRY(fs::create_dir_all(destination.parent_path()));
  std::error_code ec;
  std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing,
                             ec);
  if (ec) return AppError::from_io(ec);
  return {};
}

}  // namespace orvale_app_lib::sync::backup
