#include "audio_tags/open_by_contents.h"

#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

namespace orvale_app_lib::audio_tags {

namespace {

constexpr auto kStyle = TagLib::AudioProperties::Average;

// TagLib's FileRef trusts the name's extension and keeps that reader: a FLAC
// named .mp3 read as a broken MP3 of no length (MPEG's frame sync turns up
// by chance in other audio), an MP3 named .wav as nothing. Formats with a
// signature of their own are told by it first, MPEG after them.
std::unique_ptr<TagLib::File> reader_by_signature(TagLib::IOStream* stream) {
  using namespace TagLib;
  if (FLAC::File::isSupported(stream))
    return std::make_unique<FLAC::File>(stream, ID3v2::FrameFactory::instance(), true, kStyle);
  if (Ogg::Vorbis::File::isSupported(stream))
    return std::make_unique<Ogg::Vorbis::File>(stream, true, kStyle);
  if (Ogg::FLAC::File::isSupported(stream))
    return std::make_unique<Ogg::FLAC::File>(stream, true, kStyle);
  if (Ogg::Opus::File::isSupported(stream))
    return std::make_unique<Ogg::Opus::File>(stream, true, kStyle);
  if (MP4::File::isSupported(stream)) return std::make_unique<MP4::File>(stream, true, kStyle);
  if (RIFF::WAV::File::isSupported(stream))
    return std::make_unique<RIFF::WAV::File>(stream, true, kStyle);
  if (RIFF::AIFF::File::isSupported(stream))
    return std::make_unique<RIFF::AIFF::File>(stream, true, kStyle);
  // Last of them: its check looks for frames that pass as MPEG's.
  if (MPEG::File::isSupported(stream))
    return std::make_unique<MPEG::File>(stream, ID3v2::FrameFactory::instance(), true, kStyle);
  return nullptr;
}

}  // namespace

OpenedFile open_by_contents(const std::string& path) {
  OpenedFile out;
  out.stream = std::make_unique<TagLib::FileStream>(path.c_str(), true);
  if (out.stream->isOpen()) {
    if (auto reader = reader_by_signature(out.stream.get())) {
      out.ref = TagLib::FileRef(reader.release());
      return out;
    }
  }
  // None of those: MPEG whose first frame lies past junk, and the rest.
  out.ref = TagLib::FileRef(path.c_str(), true, kStyle);
  return out;
}

}  // namespace orvale_app_lib::audio_tags
