#include "sync/engine.h"

namespace orvale_app_lib::sync::engine {

namespace {

bool is_folder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

Result<void> validate_paths(const SyncOptions& options) {
  if (!is_folder(options.music_library_path))
    return AppError("Unable to detect your media library. It doesn't exist.");
  if (!is_folder(options.serato_library_path))
    return AppError("Unable to detect your Serato library. It doesn't exist.");
  return {};
}

std::optional<serato::crate_file::SeratoCrate> read_existing_crate(
    const std::filesystem::path& subcrates, const std::string& file_name) {
  const std::filesystem::path path = subcrates / file_name;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  auto crate = serato::crate_file::SeratoCrate::read_from_file(path);
  if (!crate) return std::nullopt;
  return std::move(crate).value();
}

}  // namespace orvale_app_lib::sync::engine
