/*
 * Reads one audio file's title, artist, album, duration and whether it holds audio.
 * read_audio_tags opens the file through open_by_contents and takes a single tag from chosen_tag.
 * It then asks item_text for each of the three items. item_text checks has_item first, so an item
 * the tag lacks stays absent while a present but empty one becomes the empty text. Duration and
 * has_audio come from the file's audio properties, whether or not a tag was found.
 */
#include "audio_tags/audio_tags.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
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

#include "audio_tags/open_by_contents.h"

namespace orvale_app_lib::audio_tags {

namespace {

// The tag the format prefers when present, else the first one present.
TagLib::Tag* chosen_tag(TagLib::File* file) {
  // For MPEG the order is ID3v2, then APE, then ID3v1. With none of them it returns nullptr, so
  // the result's `tag` stays empty instead of a blank tag being read.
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
    // AIFF's tag() is taken only when an ID3v2 tag is present; otherwise the file counts as
    // untagged.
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

enum class Item { title, artist, album };

// Whether the tag holds the item at all, which an empty text cannot tell
// apart; the key names are each tag kind's own.
bool has_item(TagLib::Tag* tag, Item item) {
  // Picks this item's key from the three names given for a tag kind: Item::artist with ("TITLE",
  // "ARTIST", "ALBUM") gives "ARTIST".
  const auto pick = [item](const char* title, const char* artist, const char* album) {
    return item == Item::title ? title : item == Item::artist ? artist : album;
  };
  if (auto* id3v2 = dynamic_cast<TagLib::ID3v2::Tag*>(tag)) {
    // Present means the tag has at least one frame with that frame id.
    return !id3v2->frameListMap()[pick("TIT2", "TPE1", "TALB")].isEmpty();
  }
  if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(tag)) {
    return xiph->contains(pick("TITLE", "ARTIST", "ALBUM"));
  }
  if (auto* ape = dynamic_cast<TagLib::APE::Tag*>(tag)) {
    return ape->itemListMap().contains(pick("TITLE", "ARTIST", "ALBUM"));
  }
  if (auto* info = dynamic_cast<TagLib::RIFF::Info::Tag*>(tag)) {
    return info->fieldListMap().contains(pick("INAM", "IART", "IPRD"));
  }
  if (auto* mp4 = dynamic_cast<TagLib::MP4::Tag*>(tag)) {
    return mp4->contains(pick("\251nam", "\251ART", "\251alb"));
  }
  // ID3v1 has fixed fields: an empty one is no item.
  const TagLib::String text = item == Item::title    ? tag->title()
                              : item == Item::artist ? tag->artist()
                                                     : tag->album();
  // Reached by ID3v1 and any tag kind not matched above. Here presence is the same as non-empty
  // text.
  return !text.isEmpty();
}

std::optional<std::string> item_text(TagLib::Tag* tag, Item item) {
  // Without the item there is no text at all, which keeps "absent" apart from "".
  if (!has_item(tag, item)) return std::nullopt;
  const TagLib::String text = item == Item::title    ? tag->title()
                              : item == Item::artist ? tag->artist()
                                                     : tag->album();
  // to8Bit(true) gives the text as UTF-8.
  return text.to8Bit(true);
}

}  // namespace

std::optional<AudioTags> read_audio_tags(const std::string& path) {
  // `opened` stays alive to the end because its stream backs the reader that `file` points into.
  const OpenedFile opened = open_by_contents(path);
  TagLib::File* file = opened.ref.file();
  // Covers both no reader taking the file and a reader that could not parse it.
  if (!file || !file->isValid()) return std::nullopt;

  AudioTags out;
  if (TagLib::Tag* tag = chosen_tag(file)) {
    out.tag = TagItems{item_text(tag, Item::title), item_text(tag, Item::artist),
                       item_text(tag, Item::album)};
  }
  if (const TagLib::AudioProperties* audio = file->audioProperties()) {
    // has_audio is true only for a positive sample rate. Without audio properties it stays false
    // and the duration stays 0.
    out.has_audio = audio->sampleRate() > 0;
    const int millis = audio->lengthInMilliseconds();
    // Whole seconds, truncated: 2999 ms gives 2. A zero or negative length leaves the duration at
    // 0.
    if (millis > 0) out.duration_secs = static_cast<std::uint64_t>(millis / 1000);
  }
  return out;
}

}  // namespace orvale_app_lib::audio_tags
