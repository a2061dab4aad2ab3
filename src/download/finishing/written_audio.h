#pragma once

#include <cstdint>

#include "error/result.h"

namespace orvale_app_lib::download {

// The audio of an MP3 as it lies in the file: from the first frame to the
// end, its size and a digest of its bytes. Taken before the tag is written
// and again after, read back from the drive, it tells whether the tag write
// left the audio whole.
struct WrittenAudio {
  std::uint64_t size = 0;
  std::uint64_t digest = 0;
  bool operator==(const WrittenAudio&) const = default;
};

// The bytes of the open file from `first_frame` to its end.
Result<WrittenAudio> read_written_audio(int fd, std::uint64_t first_frame);

// Puts the file's data on its drive and drops the system's cached copy, so
// that what is read next is what the drive kept.
Result<void> settle_on_drive(int fd);

}  // namespace orvale_app_lib::download
