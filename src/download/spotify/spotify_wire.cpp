/*
 * Parses the Spotify resolution service's bodies: a success envelope whose "data" holds a kind and
 * an array of camelCase tracks, and an error body with an optional "error" text. Each parse builds
 * one StrictDocument and hands it to every RecordFields, and to_load_result moves the parsed
 * tracks into the result.
 */
#include "download/spotify/spotify_wire.h"

#include "json/json_read.h"
#include "json/record_fields.h"

namespace orvale_app_lib::download::spotify {

ApiEnvelope read_api_envelope(std::string_view body) {
  const auto doc = json_read::StrictDocument::parse(body);
  const json_read::RecordFields envelope(doc.root(), "struct ApiEnvelope", &doc);
  const json_read::RecordFields data(envelope.require("data"),
                                     "struct SpotifyLoadResultApiResponse", &doc);
  ApiEnvelope out;
  out.data.kind = link_kind_from_json(data.require("kind"), "kind");
  const auto& tracks = data.require("tracks");
  // A "tracks" value that is not an array fails with a type error naming the key, before any track
  // is read.
  if (!tracks.is_array()) json_read::fail_type(tracks, "a sequence", "tracks");
  out.data.tracks.reserve(tracks.size());
  for (const auto& t : tracks) out.data.tracks.push_back(read_track(t, kServiceTrackKeys, &doc));
  return out;
}

ApiErrorBody read_api_error_body(std::string_view body) {
  const auto doc = json_read::StrictDocument::parse(body);
  const json_read::RecordFields fields(doc.root(), "struct ApiErrorBody", &doc);
  return {fields.optional_text("error")};
}

SpotifyLoadResult to_load_result(SpotifyLoadResultApiResponse data) {
  return {data.kind, std::move(data.tracks)};
}

}  // namespace orvale_app_lib::download::spotify
