#include "commands/sync_json.h"

#include "json/json_read.h"
#include "json/json_write.h"

namespace orvale_app_lib::commands {

namespace {

namespace jr = json_read;
using json_write::or_null;
using OrderedJson = nlohmann::ordered_json;

bool required_boolean(const nlohmann::json& obj, const std::string& key) {
  if (!obj.contains(key)) throw jr::ReadError("missing field `" + key + "`");
  return jr::boolean(obj, key, false);
}

SyncRequest sync_keys(const nlohmann::json& obj) {
  SyncRequest r;
  r.music_library_path = jr::required_path(obj, "music_library_path");
  r.serato_library_path = jr::required_path(obj, "serato_library_path");
  r.sort_alphabetically = required_boolean(obj, "sort_alphabetically");
  return r;
}

template <typename ReadItem>
auto record_list(const nlohmann::json& obj, const std::string& key, ReadItem read_item) {
  std::vector<decltype(read_item(obj))> out;
  const auto it = obj.find(key);
  if (it == obj.end()) throw jr::ReadError("missing field `" + key + "`");
  if (!it->is_array()) jr::fail_type(*it, "a sequence", key);
  for (const auto& item : *it) out.push_back(read_item(item));
  return out;
}

sync::reorganize::CrateFileOperation operation_from_json(const nlohmann::json& value) {
  const auto& obj = jr::require_object(value, "struct CrateFileOperation");
  return {jr::required_path(obj, "from"), jr::required_path(obj, "to")};
}

CrateReferenceAddition addition_from_json(const nlohmann::json& value) {
  const auto& obj = jr::require_object(value, "struct CrateReferenceAddition");
  return {jr::required_path(obj, "track_path"), jr::required_text(obj, "crate_file_name")};
}

}  // namespace

SyncRequest sync_request_from_json(const nlohmann::json& value) {
  return sync_keys(jr::require_object(value, "struct SyncRequest"));
}

ApplyCrateChangesRequest apply_crate_changes_request_from_json(const nlohmann::json& value) {
  const auto& obj = jr::require_object(value, "struct ApplyCrateChangesRequest");
  ApplyCrateChangesRequest r;
  r.sync = sync_keys(obj);
  r.operations = record_list(obj, "operations", operation_from_json);
  r.references = record_list(obj, "references", addition_from_json);
  return r;
}

OrderedJson crate_change_to_json(const sync::engine::CrateChange& c) {
  OrderedJson j;
  j["kind"] = sync::engine::kind_name(c.kind);
  j["file_name"] = c.file_name;
  j["source_path"] = c.source_path;
  j["tracks_before"] = c.tracks_before;
  j["tracks_after"] = c.tracks_after;
  j["added_tracks"] = c.added_tracks;
  j["removed_tracks"] = c.removed_tracks;
  j["order_changed"] = c.order_changed;
  j["extra_tracks"] = c.extra_tracks;
  return j;
}

OrderedJson sync_plan_to_json(const sync::engine::SyncPlan& plan) {
  OrderedJson changes = OrderedJson::array();
  for (const auto& c : plan.changes) changes.push_back(crate_change_to_json(c));
  OrderedJson j;
  j["changes"] = std::move(changes);
  j["total_tracks_scanned"] = plan.total_tracks_scanned;
  j["total_directories_scanned"] = plan.total_directories_scanned;
  j["root_level_track_count"] = plan.root_level_track_count;
  return j;
}

OrderedJson sync_summary_to_json(const sync::engine::SyncSummary& s) {
  OrderedJson j;
  j["created"] = s.created;
  j["updated"] = s.updated;
  j["removed"] = s.removed;
  j["adopted"] = s.adopted;
  j["unchanged"] = s.unchanged;
  j["backup_session_id"] = s.backup_session_id;
  j["backup_dir"] = or_null(s.backup_dir);
  j["crate_order_updated"] = s.crate_order_updated;
  j["crate_order_warning"] = or_null(s.crate_order_warning);
  return j;
}

OrderedJson sync_progress_payload_to_json(const SyncProgressPayload& p) {
  OrderedJson j;
  j["current"] = p.current;
  j["total"] = p.total;
  j["message"] = p.message;
  j["file_name"] = or_null(p.file_name);
  return j;
}

}  // namespace orvale_app_lib::commands
