#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "download/finishing/finish.h"
#include "error/result.h"

namespace orvale_app_lib::download {

// What a Soulseek peer announced of the file it sent.
struct AnnouncedFile {
  std::uint64_t size = 0;                 // bytes; 0 when not said
  std::optional<std::uint32_t> bit_rate;  // kbps
};

// A file that arrived whole and holds what its name says, at about the
// quality announced.
struct CheckedFile {
  std::filesystem::path path;
  bool plain_mp3 = false;     // copied as it is; anything else is encoded
  std::string quality_label;  // from what the file holds, never from the peer's word
};

// How far below the announced bit rate an MP3's own frames may average: a
// VBR file's average over the whole file strays from the figure its sharer's
// client read from its header by a few percent, never by a fifth.
inline constexpr double kLowestBitRateShare = 0.8;

// Judges a downloaded file by its bytes before it becomes the user's MP3:
// the size announced, the format its name gives (an .mp3 must be a plain
// MPEG Layer III stream, an ID3v2 tag before it allowed), a decoded length
// within the limit of `options`, and for an MP3 the bit rate announced. A
// refusal says why in a few Portuguese words, for the user's row.
Result<CheckedFile> check_soulseek_file(const std::filesystem::path& file,
                                        const AnnouncedFile& announced,
                                        const FinishingOptions& options);

}  // namespace orvale_app_lib::download
