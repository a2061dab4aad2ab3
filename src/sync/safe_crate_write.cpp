#include "fs/drive_flush.h"
#include "fs/file_io.h"
#include "fs/temporary_file.h"
#include "sync/engine.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::sync::engine {

namespace {

using serato::crate_file::SeratoCrate;

bool reads_back(const std::filesystem::path& written, const std::vector<std::string>& tracks) {
  auto crate = SeratoCrate::read_from_file(written);
  return crate && crate->tracks == tracks;
}

}  // namespace

Result<void> write_crate_safely(const std::filesystem::path& target,
                                const std::vector<std::string>& tracks) {
  SeratoCrate crate;
  crate.tracks = tracks;

  if (target.empty() || target.relative_path().empty())
    return AppError("Crate path has no parent directory");
  const std::filesystem::path parent = target.parent_path();
  if (!parent.empty()) ORVALE_TRY(fs::create_dir_all(parent));

  const std::filesystem::path temporary = fs::temporary_beside(target);
  ORVALE_TRY(crate.write_to_file(temporary));
  if (!reads_back(temporary, tracks)) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return AppError("Validation failed writing '" + text::utf8_lossy(target.native()) +
                    "': generated file did not read back correctly");
  }
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) return AppError::from_io(ec);
  return fs::written(target);
}

}  // namespace orvale_app_lib::sync::engine
