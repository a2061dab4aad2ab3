#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "download/finishing/finish.h"
#include "error/result.h"

namespace orvale_app_lib::download {

// Decoding and encoding on the blocking pool; the calling task waits for it.
// A conversion task that throws gives "Falha interna na conversão para MP3: …".
Result<std::filesystem::path> convert_on_blocking_pool(std::filesystem::path source,
                                                       std::filesystem::path destination,
                                                       std::optional<std::string> artist,
                                                       std::string title, std::uint32_t kbps,
                                                       FinishingOptions options = {});

}  // namespace orvale_app_lib::download
