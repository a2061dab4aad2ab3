#include "download/finishing/finish.h"

namespace orvale_app_lib::download {

Result<std::filesystem::path> convert_to_mp3(const std::filesystem::path&,
                                             const std::filesystem::path&,
                                             const std::optional<std::string>&, const std::string&,
                                             std::uint32_t) {
  return AppError("not built yet");
}

Result<std::filesystem::path> finalize_downloaded_audio(const std::filesystem::path&,
                                                        const std::filesystem::path&,
                                                        const std::optional<std::string>&,
                                                        const std::string&) {
  return AppError("not built yet");
}

}  // namespace orvale_app_lib::download
