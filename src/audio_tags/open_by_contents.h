#pragma once

#include <taglib/fileref.h>
#include <taglib/tfilestream.h>

#include <memory>
#include <string>

namespace orvale_app_lib::audio_tags {

// A file opened by TagLib with the reader its contents call for.
struct OpenedFile {
  std::unique_ptr<TagLib::FileStream> stream;  // outlives `ref`, which may read it
  TagLib::FileRef ref;
};

// The reader is chosen by what the file holds, as the player chooses, not by
// its name: a FLAC named .mp3 is read as FLAC, an MP3 named .wav as MP3.
// What its contents do not tell is left to TagLib's own choice. `ref.file()` is null when no reader
// takes the file.
OpenedFile open_by_contents(const std::string& path);

}  // namespace orvale_app_lib::audio_tags
