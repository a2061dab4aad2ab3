#pragma once

#include <string>

#include "download/audio/source_file.h"
#include "error/result.h"

namespace TagLib::MPEG {
class File;
}

namespace orvale_app_lib::download {

// Whether the library that tags the MP3 finds MPEG Layer III audio in it.
// The one judge of an MP3's structure, for the check of a downloaded file and
// for the tagging alike, so that a file the check passed is one the tagging
// reads. Fails with the library's cause in English.
Result<void> readable_as_mp3(TagLib::MPEG::File& file);
// The same for a source's checked bytes, read through its descriptor.
Result<void> readable_as_mp3(const audio::SourceFile& source);

}  // namespace orvale_app_lib::download
