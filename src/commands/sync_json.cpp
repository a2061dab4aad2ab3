/*
 * Turns the sync commands' JSON arguments into request records, and turns their results back into
 * JSON for the page. The readers check each field and throw json_read::ReadError when one is
 * missing or has the wrong type. apply_crate_changes reads the same sync keys from its own top
 * level and adds two record lists. The plan is written as text through a TextWriter into a buffer
 * sized from an estimate. The summary and progress records are built as ordered JSON, so their
 * keys keep the order written here.
 */
#include "commands/sync_json.h"

#include "json/json_read.h"
#include "json/json_text_writer.h"
#include "json/json_write.h"

namespace orvale_app_lib::commands {

namespace {

namespace jr = json_read;
using json_write::or_null;
using OrderedJson = nlohmann::ordered_json;

// Unlike a plain boolean read, a missing key is an error here. The false passed below is a default
// that a present key never uses.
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

// The element type is whatever read_item returns, found by naming a call on obj inside decltype,
// which evaluates nothing.
template <typename ReadItem>
auto record_list(const nlohmann::json& obj, const std::string& key, ReadItem read_item) {
  std::vector<decltype(read_item(obj))> out;
  const auto it = obj.find(key);
  if (it == obj.end()) throw jr::ReadError("missing field `" + key + "`");
  // A present key holding a non-array is refused; an empty array gives an empty list.
  if (!it->is_array()) jr::fail_type(*it, "a sequence", key);
  for (const auto& item : *it) out.push_back(read_item(item));
  return out;
}

sync::reorganize::CrateFileOperation operation_from_json(const nlohmann::json& value) {
  const auto& obj = jr::require_object(value, "struct CrateFileOperation");
  // `from` and `to` must pass the path check; `name` may be absent.
  return {jr::required_path(obj, "from"), jr::required_path(obj, "to"),
          jr::optional_text(obj, "name")};
}

bool is_dot_component(std::string_view path, std::size_t start, std::size_t end) {
  const std::string_view component = path.substr(start, end - start);
  return component == "." || component == "..";
}

// A track path as crate files hold it: below the drive's top for a track on
// a drive, else absolute. It never climbs, so it names no file beside the one
// the crate editor listed.
std::string required_crate_path(const nlohmann::json& obj, const std::string& key) {
  std::string text = jr::required_text(obj, key);
  if (text.find('\0') != std::string::npos) jr::require_path(text, key);
  // Splits on both kinds of slash. The bound is <= so that the piece after the last separator is
  // checked too. For example, 'Music/../x.mp3' gives 'Music', '..' and 'x.mp3' and is refused at
  // '..'. An empty text gives one empty piece and passes, as do empty pieces from doubled
  // separators.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find_first_of("/\\", start);
    if (end == std::string::npos) end = text.size();
    if (is_dot_component(text, start, end)) {
      throw jr::ReadError("Caminho inválido em `" + key + "`: '" + text +
                          "' tem um componente '.' ou '..'.");
    }
    // Steps past the separator. After the last piece, start becomes size()+1 and the loop ends.
    start = end + 1;
  }
  return text;
}

CrateReferenceAddition addition_from_json(const nlohmann::json& value) {
  const auto& obj = jr::require_object(value, "struct CrateReferenceAddition");
  // Only the track path gets the no-climbing check; the crate file name only has to be text.
  return {required_crate_path(obj, "track_path"), jr::required_text(obj, "crate_file_name")};
}

void write_change(json_write::TextWriter& w, const sync::engine::CrateChange& c) {
  w.begin_object();
  w.key("kind");
  w.text(sync::engine::kind_name(c.kind));
  w.key("file_name");
  w.text(c.file_name);
  w.key("source_path");
  w.text_list(c.source_path);
  w.key("tracks_before");
  w.text_list(c.tracks_before);
  w.key("tracks_after");
  w.text_list(c.tracks_after);
  w.key("added_tracks");
  w.text_list(c.added_tracks);
  w.key("removed_tracks");
  w.text_list(c.removed_tracks);
  w.key("order_changed");
  w.boolean(c.order_changed);
  w.key("extra_tracks");
  w.text_list(c.extra_tracks);
  w.end_object();
}

// Counts each text at its length plus three bytes for its quotes and comma, plus two bytes for the
// brackets. For example, ['ab','c'] is estimated at 2+5+4 = 11 bytes. Escapes are not counted.
std::size_t text_bytes(const std::vector<std::string>& list) {
  std::size_t bytes = 2;
  for (const auto& text : list) bytes += text.size() + 3;
  return bytes;
}

// Nearly the exact size, so the buffer is allocated once.
std::size_t expected_size(const sync::engine::SyncPlan& plan) {
  // 128 bytes cover the top-level keys and counts, and 192 bytes per change cover its key names,
  // kind and flag. Because reserve only sets capacity, a low estimate just costs a regrowth.
  std::size_t bytes = 128;
  for (const auto& c : plan.changes) {
    bytes += 192 + c.file_name.size() + text_bytes(c.source_path) + text_bytes(c.tracks_before) +
             text_bytes(c.tracks_after) + text_bytes(c.added_tracks) +
             text_bytes(c.removed_tracks) + text_bytes(c.extra_tracks);
  }
  return bytes;
}

}  // namespace

SyncRequest sync_request_from_json(const nlohmann::json& value) {
  return sync_keys(jr::require_object(value, "struct SyncRequest"));
}

ApplyCrateChangesRequest apply_crate_changes_request_from_json(const nlohmann::json& value) {
  const auto& obj = jr::require_object(value, "struct ApplyCrateChangesRequest");
  ApplyCrateChangesRequest r;
  // The sync keys sit at the request's own top level, beside operations and references, not in a
  // nested object.
  r.sync = sync_keys(obj);
  r.operations = record_list(obj, "operations", operation_from_json);
  r.references = record_list(obj, "references", addition_from_json);
  return r;
}

std::string sync_plan_json_text(const sync::engine::SyncPlan& plan) {
  std::string out;
  // Reserved before the writer appends anything, so a text of many megabytes is not copied through
  // repeated growths.
  out.reserve(expected_size(plan));
  json_write::TextWriter w(out);
  w.begin_object();
  w.key("changes");
  w.begin_array();
  // Each change is written with its keys in the fixed order of write_change.
  for (const auto& c : plan.changes) write_change(w, c);
  w.end_array();
  w.key("total_tracks_scanned");
  w.number(plan.total_tracks_scanned);
  w.key("total_directories_scanned");
  w.number(plan.total_directories_scanned);
  w.key("root_level_track_count");
  w.number(plan.root_level_track_count);
  w.key("unreadable_folders");
  w.begin_array();
  for (const auto& folder : plan.unreadable_folders) {
    w.begin_object();
    w.key("path");
    w.text(folder.path);
    w.key("reason");
    w.text(folder.reason);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return out;
}

OrderedJson sync_summary_to_json(const sync::engine::SyncSummary& s) {
  OrderedJson j;
  j["created"] = s.created;
  j["updated"] = s.updated;
  j["removed"] = s.removed;
  j["adopted"] = s.adopted;
  j["unchanged"] = s.unchanged;
  j["backup_session_id"] = s.backup_session_id;
  // Empty optionals are written as JSON null, so every key is always present in the answer.
  j["backup_dir"] = or_null(s.backup_dir);
  j["crate_order_updated"] = s.crate_order_updated;
  j["crate_order_warning"] = or_null(s.crate_order_warning);
  OrderedJson skipped = OrderedJson::array();
  for (const auto& crate : s.skipped_crates)
    skipped.push_back({{"file_name", crate.file_name}, {"reason", crate.reason}});
  j["skipped_crates"] = std::move(skipped);
  OrderedJson unreadable = OrderedJson::array();
  for (const auto& folder : s.unreadable_folders)
    unreadable.push_back({{"path", folder.path}, {"reason", folder.reason}});
  j["unreadable_folders"] = std::move(unreadable);
  return j;
}

OrderedJson sync_progress_payload_to_json(const SyncProgressPayload& p) {
  OrderedJson j;
  j["current"] = p.current;
  j["total"] = p.total;
  j["message"] = p.message;
  // Null when the step names no file.
  j["file_name"] = or_null(p.file_name);
  return j;
}

}  // namespace orvale_app_lib::commands
