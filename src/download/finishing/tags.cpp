#include "download/finishing/tags.h"

namespace orvale_app_lib::download {

Result<void> write_tags(const std::filesystem::path&, const std::optional<std::string>&,
                        const std::string&) {
  return AppError("not built yet");
}

}  // namespace orvale_app_lib::download
