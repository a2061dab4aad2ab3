#include "library/library_track_payload.h"

namespace orvale_app_lib::library {

nlohmann::ordered_json library_track_to_service(const LibraryTrackPayload& t) {
  nlohmann::ordered_json j;
  j["path"] = t.path;
  j["title"] = t.title;
  j["artist"] = t.artist;
  j["album"] = t.album ? nlohmann::ordered_json(*t.album) : nlohmann::ordered_json(nullptr);
  j["durationSecs"] =
      t.duration_secs ? nlohmann::ordered_json(*t.duration_secs) : nlohmann::ordered_json(nullptr);
  j["sourcePath"] = t.source_path;
  j["fileSize"] = t.file_size;
  return j;
}

}  // namespace orvale_app_lib::library
