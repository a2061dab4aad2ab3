#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <filesystem>
#include <fstream>

#include "http/utf8_lossy.h"
#include "library/library_track_payload.h"

namespace orvale_app_lib::library {

namespace {

struct FileTags {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::uint64_t> duration_secs;
};

std::optional<std::string> item(const TagLib::PropertyMap& tags, const char* key) {
  auto it = tags.find(key);
  if (it == tags.end()) return std::nullopt;
  return it->second.isEmpty() ? std::string() : it->second.front().to8Bit(true);
}

// The items of the format's preferred tag (else its first non-empty one),
// and the duration; nothing of either when the contents cannot be parsed.
FileTags read_file_tags(const std::string& path) {
  FileTags out;
  TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
  if (ref.isNull() || !ref.file()->isValid()) return out;
  // TagLib accepts a file in which it found no audio stream at all; without
  // a sample rate nothing of it was really read.
  const auto* audio = ref.audioProperties();
  if (!audio || audio->sampleRate() <= 0) return out;
  const TagLib::PropertyMap tags = ref.file()->properties();
  out.title = item(tags, "TITLE");
  out.artist = item(tags, "ARTIST");
  out.album = item(tags, "ALBUM");
  const int millis = audio->lengthInMilliseconds();
  out.duration_secs = millis > 0 ? static_cast<std::uint64_t>(millis / 1000) : 0;
  return out;
}

}  // namespace

std::optional<LibraryTrackPayload> build_track_payload(
    const std::string& path, const std::vector<std::string>& source_path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);  // links followed
  if (ec) return std::nullopt;
  if (!std::ifstream(path, std::ios::binary).is_open()) return std::nullopt;

  FileTags tags = read_file_tags(path);
  LibraryTrackPayload p;
  p.path = path;
  if (tags.title) {
    p.title = std::move(*tags.title);
  } else {
    const std::string stem = std::filesystem::path(path).stem().string();
    p.title = stem.empty() ? "Sem título" : http::utf8_lossy(stem);
  }
  p.artist = tags.artist ? std::move(*tags.artist) : "Desconhecido";
  p.album = std::move(tags.album);
  p.duration_secs = tags.duration_secs;
  p.source_path = source_path;
  p.file_size = size;
  return p;
}

}  // namespace orvale_app_lib::library
