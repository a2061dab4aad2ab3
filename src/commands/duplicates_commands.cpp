/*
 * Links the duplicate scan and trash deletion to page commands and converts their records to
 * ordered JSON. scan_duplicates checks that the folder exists, then runs scan_for_duplicates with
 * a callback that emits one "duplicates-scan-progress" event per report. delete_duplicate_tracks
 * passes the paths straight to delete_tracks_to_trash. Both commands run serially, so a scan and a
 * deletion never overlap.
 */
#include "commands/duplicates_commands.h"

#include <filesystem>
#include <utility>

#include "commands/command.h"
#include "duplicates/duplicate_scan.h"
#include "duplicates/trash_deletion.h"
#include "fs/look_up.h"
#include "json/json_write.h"

namespace orvale_app_lib::commands {

namespace {

using OrderedJson = nlohmann::ordered_json;
using json_write::or_null;

}  // namespace

// The fallback return gives "discovering" for any enum value outside the two cases.
const char* scan_phase_name(duplicates::ScanPhase phase) {
  switch (phase) {
    case duplicates::ScanPhase::discovering:
      return "discovering";
    case duplicates::ScanPhase::reading_tags:
      return "reading_tags";
  }
  return "discovering";
}

OrderedJson duplicates_progress_payload_to_json(const DuplicatesProgressPayload& p) {
  // Ordered JSON keeps insertion order, so the page receives phase, current, total, file_name.
  OrderedJson j;
  j["phase"] = scan_phase_name(p.phase);
  j["current"] = p.current;
  j["total"] = p.total;
  j["file_name"] = or_null(p.file_name);
  return j;
}

OrderedJson duplicate_track_to_json(const duplicates::DuplicateTrack& t) {
  OrderedJson j;
  j["path"] = t.path;
  j["artist"] = t.artist;
  j["title"] = t.title;
  j["album"] = or_null(t.album);
  j["duration_secs"] = or_null(t.duration_secs);
  j["file_size"] = t.file_size;
  return j;
}

OrderedJson duplicate_group_to_json(const duplicates::DuplicateGroup& g) {
  OrderedJson tracks = OrderedJson::array();
  // Tracks keep the group's order.
  for (const auto& t : g.tracks) tracks.push_back(duplicate_track_to_json(t));
  OrderedJson j;
  j["artist"] = g.artist;
  j["title"] = g.title;
  j["tracks"] = std::move(tracks);
  return j;
}

OrderedJson duplicates_scan_result_to_json(const duplicates::DuplicatesScanResult& r) {
  OrderedJson groups = OrderedJson::array();
  // Groups keep the scan result's order.
  for (const auto& g : r.groups) groups.push_back(duplicate_group_to_json(g));
  OrderedJson j;
  j["groups"] = std::move(groups);
  j["total_scanned"] = r.total_scanned;
  j["untagged_count"] = r.untagged_count;
  j["unreadable_folder_count"] = r.unreadable_folder_count;
  return j;
}

OrderedJson delete_outcome_to_json(const duplicates::DeleteOutcome& o) {
  OrderedJson j;
  j["path"] = o.path;
  j["deleted"] = o.deleted;
  j["error"] = or_null(o.error);
  return j;
}

OrderedJson delete_outcomes_to_json(const std::vector<duplicates::DeleteOutcome>& list) {
  OrderedJson j = OrderedJson::array();
  for (const auto& o : list) j.push_back(delete_outcome_to_json(o));
  return j;
}

Result<duplicates::DuplicatesScanResult> scan_duplicates(const shell::AppHandle& app,
                                                         const std::string& folder_path) {
  // A failed look-up returns its error. The check below then rejects paths that exist but are not
  // folders.
  ORVALE_ASSIGN(const fs::LookUp folder, fs::look_up(folder_path).or_error());
  if (!folder.is(fs::Kind::folder)) return AppError("Pasta não encontrada: " + folder_path);
  // The callback captures `app` by reference; it only runs while scan_for_duplicates runs within
  // this call.
  const duplicates::ScanProgress progress = [&app](duplicates::ScanPhase phase, std::size_t current,
                                                   std::size_t total,
                                                   std::optional<std::string> file_name) {
    // file_name is moved into the payload.
    const DuplicatesProgressPayload payload{phase, current, total, std::move(file_name)};
    app.emit("duplicates-scan-progress", duplicates_progress_payload_to_json(payload));
  };
  return duplicates::scan_for_duplicates(folder_path, progress);
}

std::vector<duplicates::DeleteOutcome> delete_duplicate_tracks(
    const std::vector<std::string>& paths) {
  return duplicates::delete_tracks_to_trash(paths);
}

void add_duplicates_commands(std::vector<Command>& t) {
  t.push_back({"scan_duplicates", Runs::serial,
               [](const Json& args, const shell::AppHandle& app) -> Result<Json> {
                 ORVALE_ASSIGN(auto folder,
                               read_arg(args, "folderPath", "scan_duplicates", json_read::as_path));
                 // A failed scan passes its error through; otherwise the result is converted.
                 return answer(scan_duplicates(app, folder), duplicates_scan_result_to_json);
               }});
  t.push_back({"delete_duplicate_tracks", Runs::serial,
               [](const Json& args, const shell::AppHandle&) -> Result<Json> {
                 ORVALE_ASSIGN(auto paths, read_arg(args, "paths", "delete_duplicate_tracks",
                                                    json_read::as_path_list));
                 // Always a list with one outcome per path, so this command fails only on bad
                 // arguments.
                 return Json(delete_outcomes_to_json(delete_duplicate_tracks(paths)));
               }});
}

}  // namespace orvale_app_lib::commands
