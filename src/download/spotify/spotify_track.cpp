/*
 * Converts Spotify tracks and link kinds between JSON and their records. read_track reads a track
 * under either key set, the service's camelCase or the page's snake_case, while the writers emit
 * only the page's keys. link_kind_name and link_kind_from_json share one spelling per kind, so a
 * kind written is read back as the same kind. A track sent to the page by track_to_page comes back
 * through track_from_page.
 */
#include "download/spotify/spotify_track.h"

#include "json/json_read.h"
#include "json/json_write.h"
#include "json/record_fields.h"

namespace orvale_app_lib::download::spotify {

// These keys match what track_to_page writes, so track_from_page reads back exactly what was
// written.
const TrackKeys kPageTrackKeys{"id",           "title", "artists", "album",    "duration_ms",
                               "track_number", "year",  "isrc",    "cover_url"};
const TrackKeys kServiceTrackKeys{"id",          "title", "artists", "album",   "durationMs",
                                  "trackNumber", "year",  "isrc",    "coverUrl"};

const char* link_kind_name(SpotifyLinkKind kind) {
  switch (kind) {
    case SpotifyLinkKind::track:
      return "track";
    case SpotifyLinkKind::album:
      return "album";
    case SpotifyLinkKind::playlist:
      break;
  }
  // Returning after the switch keeps a return on every path, so a value outside the three named
  // kinds also yields "playlist".
  return "playlist";
}

SpotifyLinkKind link_kind_from_json(const nlohmann::json& value, const std::string& key) {
  if (!value.is_string()) json_read::fail_type(value, "a link kind", key);
  const auto& name = value.get_ref<const std::string&>();
  // Matching through link_kind_name keeps one spelling for reading and writing; the comparison is
  // case-sensitive, so "Track" fails.
  for (auto kind : {SpotifyLinkKind::track, SpotifyLinkKind::album, SpotifyLinkKind::playlist}) {
    if (name == link_kind_name(kind)) return kind;
  }
  throw json_read::ReadError("unknown variant " + value.dump() +
                             ", expected one of `track`, `album`, `playlist` at key `" + key + "`");
}

SpotifyTrack read_track(const nlohmann::json& value, const TrackKeys& keys,
                        const json_read::StrictDocument* doc) {
  const json_read::RecordFields f(value, "struct SpotifyTrack", doc);
  SpotifyTrack t;
  t.id = f.text(keys.id);
  t.title = f.text(keys.title);
  t.artists = f.text_list(keys.artists);
  t.album = f.text(keys.album);
  t.duration_ms = f.u64(keys.duration_ms);
  t.track_number = f.optional_u32(keys.track_number);
  t.year = f.optional_i32(keys.year);
  t.isrc = f.optional_text(keys.isrc);
  t.cover_url = f.optional_text(keys.cover_url);
  return t;
}

nlohmann::ordered_json track_to_page(const SpotifyTrack& t) {
  using json_write::or_null;
  nlohmann::ordered_json j;
  j["id"] = t.id;
  j["title"] = t.title;
  j["artists"] = t.artists;
  j["album"] = t.album;
  j["duration_ms"] = t.duration_ms;
  j["track_number"] = or_null(t.track_number);
  j["year"] = or_null(t.year);
  j["isrc"] = or_null(t.isrc);
  j["cover_url"] = or_null(t.cover_url);
  return j;
}

nlohmann::ordered_json load_result_to_page(const SpotifyLoadResult& result) {
  nlohmann::ordered_json j;
  j["kind"] = link_kind_name(result.kind);
  // Set to an empty array first, so a result with no tracks still gives "tracks": [] rather than
  // null.
  j["tracks"] = nlohmann::ordered_json::array();
  for (const auto& t : result.tracks) j["tracks"].push_back(track_to_page(t));
  return j;
}

SpotifyTrack track_from_page(const nlohmann::json& value) {
  return read_track(value, kPageTrackKeys);
}

}  // namespace orvale_app_lib::download::spotify
