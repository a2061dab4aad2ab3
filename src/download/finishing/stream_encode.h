#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "download/audio/decode.h"
#include "download/audio/source_file.h"
#include "download/finishing/temporary_file.h"
#include "error/result.h"

namespace orvale_app_lib::download {

// Decodes `source` (the bytes it had when opened) and writes it to `file` as an MP3 at the given
// bit rate while it decodes, so that memory stays the same however long it plays. Fails once the
// audio passes `bounds`' longest, when it ends short of their shortest, or once `stop` is set.
Result<void> encode_into(TemporaryFile& file, const audio::SourceFile& source,
                         std::uint32_t bitrate_kbps, const audio::PlayBounds& bounds,
                         const std::atomic<bool>& stop);

}  // namespace orvale_app_lib::download
