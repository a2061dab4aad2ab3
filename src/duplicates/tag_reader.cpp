#include "duplicates/tag_reader.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "duplicates/unicode_text.h"

namespace orvale_app_lib::duplicates {

namespace {

// The tag the format prefers when present, else the first one present.
TagLib::Tag* chosen_tag(TagLib::File* file) {
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
    if (mpeg->hasID3v2Tag()) return mpeg->ID3v2Tag();
    if (mpeg->hasAPETag()) return mpeg->APETag();
    if (mpeg->hasID3v1Tag()) return mpeg->ID3v1Tag();
    return nullptr;
  }
  if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    if (wav->hasID3v2Tag()) return wav->ID3v2Tag();
    if (wav->hasInfoTag()) return wav->InfoTag();
    return nullptr;
  }
  if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
    return aiff->hasID3v2Tag() ? aiff->tag() : nullptr;
  }
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    if (flac->hasXiphComment()) return flac->xiphComment();
    if (flac->hasID3v2Tag()) return flac->ID3v2Tag();
    if (flac->hasID3v1Tag()) return flac->ID3v1Tag();
    return nullptr;
  }
  if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    return mp4->hasMP4Tag() ? mp4->tag() : nullptr;
  }
  // Ogg and the remaining formats carry one tag of their own kind.
  return file->tag();
}

// Whether the tag holds an album item at all, which an empty album text
// cannot tell apart.
bool has_album_item(TagLib::Tag* tag) {
  if (auto* id3v2 = dynamic_cast<TagLib::ID3v2::Tag*>(tag)) {
    return !id3v2->frameListMap()["TALB"].isEmpty();
  }
  if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(tag)) {
    return xiph->contains("ALBUM");
  }
  if (auto* ape = dynamic_cast<TagLib::APE::Tag*>(tag)) {
    return ape->itemListMap().contains("ALBUM");
  }
  if (auto* info = dynamic_cast<TagLib::RIFF::Info::Tag*>(tag)) {
    return info->fieldListMap().contains("IPRD");
  }
  if (auto* mp4 = dynamic_cast<TagLib::MP4::Tag*>(tag)) {
    return mp4->contains("\251alb");
  }
  return !tag->album().isEmpty();
}

std::string utf8(const TagLib::String& text) { return text.to8Bit(true); }

}  // namespace

std::optional<TrackTags> read_tags(const std::string& path) {
  TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
  TagLib::File* file = ref.file();
  if (!file || !file->isValid()) return std::nullopt;
  TagLib::Tag* tag = chosen_tag(file);
  if (!tag) return std::nullopt;

  TrackTags tags;
  tags.artist = utf8(tag->artist());
  tags.title = utf8(tag->title());
  if (is_blank(tags.artist) || is_blank(tags.title)) return std::nullopt;
  if (has_album_item(tag)) tags.album = utf8(tag->album());
  const TagLib::AudioProperties* audio = file->audioProperties();
  const int millis = audio ? audio->lengthInMilliseconds() : 0;
  tags.duration_secs = millis > 0 ? static_cast<std::uint64_t>(millis / 1000) : 0;
  return tags;
}

}  // namespace orvale_app_lib::duplicates
