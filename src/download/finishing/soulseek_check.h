#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "download/audio/source_file.h"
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
// Finishing reads it from `source`, never again by its name.
struct CheckedFile {
  audio::SourceFile source;
  bool plain_mp3 = false;     // copied as it is; anything else is encoded
  std::string quality_label;  // from what the file holds, never from the peer's word
};

// How far below the announced bit rate an MP3's own frames may average: a
// VBR file's average over the whole file strays from the figure its sharer's
// client read from its header by a few percent, never by a fifth.
inline constexpr double kLowestBitRateShare = 0.8;

inline constexpr const char* kNotPlainMp3 = "o arquivo .mp3 não é um fluxo MP3 simples";

// Judges a downloaded file by its bytes before it becomes the user's MP3:
// the size announced, the format its name gives (an .mp3 must be MPEG Layer
// III as the tagging library reads it), a decoded length neither far longer
// nor shorter than `options` expects, and for an MP3 the bit rate announced.
// The file is opened once, not through a link; a file changed meanwhile is
// refused. A refusal says why in a few Portuguese words, for the user's row.
Result<CheckedFile> check_soulseek_file(const std::filesystem::path& file,
                                        const AnnouncedFile& announced,
                                        const FinishingOptions& options);

}  // namespace orvale_app_lib::download
