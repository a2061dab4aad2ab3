/*
 * Registers check_youtube_quality and download_from_youtube, and converts their arguments and
 * results between JSON and the download records. The download request is read from an object or
 * from a two-string array in key order, and in both forms the destination must pass the path
 * check. While the download runs, each progress step reaches the page as a
 * youtube-download-progress event. The answer gives the finished file's path, title, artist and
 * MP3 bitrate.
 */
#include "commands/youtube_commands.h"

#include "commands/command.h"
#include "json/json_read.h"
#include "json/json_write.h"

namespace orvale_app_lib::commands {

namespace {

namespace jr = json_read;
using json_write::or_null;
using OrderedJson = nlohmann::ordered_json;

// Names the record in read errors, in both the array form and the object form.
constexpr const char* kRequestRecord = "struct YoutubeDownloadRequest";

}  // namespace

YoutubeDownloadRequest youtube_download_request_from_json(const nlohmann::json& value) {
  if (value.is_array()) {
    // For example, a one-element array fails with "invalid length 1, expected struct
    // YoutubeDownloadRequest with 2 elements".
    if (value.size() != 2) {
      throw jr::ReadError("invalid length " + std::to_string(value.size()) + ", expected " +
                          kRequestRecord + " with 2 elements");
    }
    // In the array form both values are first read as plain text, so the destination gets its path
    // check separately on the next line.
    YoutubeDownloadRequest request{jr::as_text(value[0]), jr::as_text(value[1])};
    jr::require_path(request.destination_folder, "destination_folder");
    return request;
  }
  const auto& obj = jr::require_object(value, kRequestRecord);
  // The url only has to be text; the destination must pass the path check.
  return {jr::required_text(obj, "url"), jr::required_path(obj, "destination_folder")};
}

OrderedJson download_progress_payload_to_json(const DownloadProgressPayload& p) {
  OrderedJson j;
  // The phase goes out by name, through download_phase_name, not as a number.
  j["phase"] = download::download_phase_name(p.phase);
  j["current"] = p.current;
  j["total"] = p.total;
  return j;
}

OrderedJson youtube_quality_info_to_json(const download::YoutubeQualityInfo& info) {
  OrderedJson j;
  j["title"] = info.title;
  // Empty optionals become null; title and the planned MP3 bitrate are always written.
  j["artist"] = or_null(info.artist);
  j["source_codec"] = or_null(info.source_codec);
  j["source_bitrate_kbps"] = or_null(info.source_bitrate_kbps);
  j["planned_mp3_bitrate_kbps"] = info.planned_mp3_bitrate_kbps;
  return j;
}

OrderedJson youtube_download_result_to_json(const download::YoutubeDownloadResult& r) {
  OrderedJson j;
  j["file_path"] = r.file_path;
  j["title"] = r.title;
  j["artist"] = or_null(r.artist);
  j["mp3_bitrate_kbps"] = r.mp3_bitrate_kbps;
  return j;
}

void add_youtube_commands(std::vector<Command>& t) {
  t.push_back(
      {"check_youtube_quality", Runs::task,
       [](const Json& args, const shell::AppHandle& app) -> Result<Json> {
         // The url is passed on as read, with no check here beyond being text.
         ORVALE_ASSIGN(auto url, read_arg(args, "url", "check_youtube_quality", jr::as_text));
         return answer(download::check_youtube_quality(app, url), youtube_quality_info_to_json);
       }});
  t.push_back({"download_from_youtube", Runs::task,
               [](const Json& args, const shell::AppHandle& app) -> Result<Json> {
                 ORVALE_ASSIGN(auto request, read_arg(args, "request", "download_from_youtube",
                                                      youtube_download_request_from_json));
                 // Captures app by reference; each progress report becomes one event.
                 const download::DownloadProgressSink emit = [&app](const auto& p) {
                   app.emit("youtube-download-progress", download_progress_payload_to_json(p));
                 };
                 return answer(download::download_youtube_as_mp3(app, request.url,
                                                                 request.destination_folder, emit),
                               youtube_download_result_to_json);
               }});
}

}  // namespace orvale_app_lib::commands
