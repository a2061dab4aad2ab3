#include <filesystem>
#include <fstream>

#include "audio_tags/audio_tags.h"
#include "fs/look_up.h"
#include "library/library_track_payload.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::library {

namespace {

struct FileTags {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::uint64_t> duration_secs;
};

// The items of the file's primary tag (else its first one), and the
// duration; nothing of either when the contents cannot be parsed.
FileTags read_file_tags(const std::string& path) {
  FileTags out;
  auto read = audio_tags::read_audio_tags(path);
  if (!read || !read->has_audio) return out;
  if (read->tag) {
    out.title = std::move(read->tag->title);
    out.artist = std::move(read->tag->artist);
    out.album = std::move(read->tag->album);
  }
  out.duration_secs = read->duration_secs;
  return out;
}

}  // namespace

std::optional<LibraryTrackPayload> build_track_payload(
    const std::string& path, const std::string& file, const std::vector<std::string>& source_path) {
  // Links followed; a track that is gone, or no file, or cannot be looked at
  // is left out of the upload, which is best-effort and decides nothing.
  const fs::LookUp found = fs::look_up(file);
  if (!found.is(fs::Kind::file)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(found.status().st_size);
  if (!std::ifstream(file, std::ios::binary).is_open()) return std::nullopt;

  FileTags tags = read_file_tags(file);
  LibraryTrackPayload p;
  p.path = path;
  if (tags.title) {
    p.title = std::move(*tags.title);
  } else {
    const std::string stem = std::filesystem::path(path).stem().string();
    p.title = stem.empty() ? "Sem título" : text::utf8_lossy(stem);
  }
  p.artist = tags.artist ? std::move(*tags.artist) : "Desconhecido";
  p.album = std::move(tags.album);
  p.duration_secs = tags.duration_secs;
  p.source_path = source_path;
  p.file_size = size;
  return p;
}

}  // namespace orvale_app_lib::library
