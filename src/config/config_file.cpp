#include "config/config_file.h"

#include "fs/file_io.h"
#include "fs/look_up.h"
#include "json/json_read.h"
#include "json/strict_document.h"

namespace orvale_app_lib::config {

Result<AppConfig> load(const std::filesystem::path& config_dir) {
  const auto path = config_dir / "config.json";
  // Only a file that is not there reads as the defaults: one that is there
  // but cannot be read must not be saved over with them.
  ORVALE_ASSIGN(const fs::LookUp found, fs::look_up(path).or_error());
  if (found.absent()) return AppConfig{};
  ORVALE_ASSIGN(std::string text, fs::read_utf8_file(path));
  try {
    return app_config_from_document(json_read::StrictDocument::parse(text));
  } catch (const std::exception& e) {
    return AppError(e.what());
  }
}

Result<void> save(const std::filesystem::path& config_dir, const AppConfig& config) {
  ORVALE_TRY(fs::create_dir_all(config_dir));
  return fs::write_file(config_dir / "config.json", serialize(config));
}

}  // namespace orvale_app_lib::config
