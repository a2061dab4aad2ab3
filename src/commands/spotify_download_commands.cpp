/*
 * Reads the download_spotify_tracks request, runs the download against the shared slskd state, and
 * shapes its progress and results as JSON. The reader accepts either an object or a two-element
 * array, and spotify::track_from_page reads each track. While the download runs, progress reaches
 * the page as spotify-download-progress events. The final answer is the list of resolved track
 * results.
 */
#include "commands/spotify_download_commands.h"

#include "commands/command.h"
#include "commands/soulseek_commands.h"
#include "json/json_read.h"

namespace orvale_app_lib::commands {

namespace {

namespace jr = json_read;
namespace spotify = download::spotify;
using OrderedJson = nlohmann::ordered_json;

// Names the record in read errors, in both the array form and the object form.
constexpr const char* kRequestRecord = "struct SpotifyDownloadRequest";

std::vector<spotify::SpotifyTrack> tracks_from_page(const nlohmann::json& value,
                                                    const std::string& key) {
  // A non-array is reported under `key`, which is empty when it comes from the array form. An
  // empty array gives an empty track list.
  if (!value.is_array()) jr::fail_type(value, "a sequence", key);
  std::vector<spotify::SpotifyTrack> tracks;
  // Reserved to the array's size, since every item becomes exactly one track.
  tracks.reserve(value.size());
  for (const auto& item : value) tracks.push_back(spotify::track_from_page(item));
  return tracks;
}

}  // namespace

SpotifyDownloadRequest spotify_download_request_from_json(const nlohmann::json& value) {
  if (value.is_array()) {
    // For example, a three-element array fails with "invalid length 3, expected struct
    // SpotifyDownloadRequest with 2 elements".
    if (value.size() != 2) {
      throw jr::ReadError("invalid length " + std::to_string(value.size()) + ", expected " +
                          kRequestRecord + " with 2 elements");
    }
    return {tracks_from_page(value[0], ""), jr::as_path(value[1])};
  }
  const auto& obj = jr::require_object(value, kRequestRecord);
  const auto tracks = obj.find("tracks");
  // `tracks` must be present. An empty array is still accepted and reaches the download as zero
  // tracks.
  if (tracks == obj.end()) throw jr::ReadError("missing field `tracks`");
  return {tracks_from_page(*tracks, "tracks"), jr::required_path(obj, "destination_folder")};
}

OrderedJson spotify_download_progress_to_json(const SpotifyDownloadProgressPayload& p) {
  OrderedJson j;
  j["completed"] = p.completed;
  j["total"] = p.total;
  j["current_title"] = p.current_title;
  return j;
}

OrderedJson resolved_track_results_to_json(const std::vector<download::ResolvedTrackResult>& rs) {
  OrderedJson list = OrderedJson::array();
  for (const auto& r : rs) list.push_back(download::resolved_track_result_to_json(r));
  return list;
}

void add_spotify_download_commands(std::vector<Command>& t) {
  t.push_back({"download_spotify_tracks", Runs::task,
               [](const Json& args, const shell::AppHandle& app) -> Result<Json> {
                 ORVALE_ASSIGN(auto request, read_arg(args, "request", "download_spotify_tracks",
                                                      spotify_download_request_from_json));
                 ORVALE_ASSIGN(auto state, shared_slskd_state(app));
                 // The sender captures app by reference and is moved into the download call. Each
                 // progress record becomes one event.
                 download::SpotifyProgressSender send = [&app](const auto& p) {
                   app.emit("spotify-download-progress", spotify_download_progress_to_json(p));
                 };
                 // The slskd state pointer and the track list are moved in, because the request is
                 // not used after this call.
                 return answer(download::download_spotify_tracks(
                                   app, std::move(state), std::move(request.tracks),
                                   request.destination_folder, std::move(send)),
                               resolved_track_results_to_json);
               }});
}

}  // namespace orvale_app_lib::commands
