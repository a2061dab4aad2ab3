/*
 * Turns a payload into the service's JSON object, with keys in insertion order; an absent album or
 * duration is written as null rather than left out.
 */
#include "library/library_track_payload.h"

#include "json/json_write.h"

namespace orvale_app_lib::library {

nlohmann::ordered_json library_track_to_service(const LibraryTrackPayload& t) {
  nlohmann::ordered_json j;
  j["path"] = t.path;
  j["title"] = t.title;
  j["artist"] = t.artist;
  j["album"] = json_write::or_null(t.album);
  j["durationSecs"] = json_write::or_null(t.duration_secs);
  j["sourcePath"] = t.source_path;
  j["fileSize"] = t.file_size;
  return j;
}

}  // namespace orvale_app_lib::library
