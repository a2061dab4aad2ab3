/*
 * Keeps, for each crate file name, the track paths it references, and keeps those lists in step
 * with track, folder and crate renames. Crate names are "%%"-joined segments plus ".crate", so
 * renaming a parent crate also renames its children. The lists are stored as JSON in
 * crate_references.json under the app's folder in the Serato directory. load prefers the after
 * state of a pending move once that move has been made, and each save then removes the
 * pending-move record.
 */
#include "serato/crate_references.h"

#include <algorithm>

#include "json/json_read.h"
#include "serato/pending_move.h"
#include "serato/state_file.h"

namespace orvale_app_lib::serato::crate_references {

namespace jr = json_read;

// operator[] creates an empty list for a new crate; a path already listed is not added again, so
// first-added order is kept.
void CrateReferences::add(const std::string& crate_file_name, const std::string& track_path) {
  std::vector<std::string>& list = references[crate_file_name];
  if (std::find(list.begin(), list.end(), track_path) == list.end()) list.push_back(track_path);
}

void CrateReferences::remove_crate(const std::string& crate_file_name) {
  references.erase(crate_file_name);
}

// Every equal entry in every crate's list is replaced.
void CrateReferences::rename_track_path(const std::string& old_path, const std::string& new_path) {
  if (old_path == new_path) return;
  for (auto& [crate, list] : references) std::replace(list.begin(), list.end(), old_path, new_path);
}

void CrateReferences::rename_track_folder(const std::string& old_folder,
                                          const std::string& new_folder) {
  // An empty old folder is skipped; its "/" prefix would match every absolute path.
  if (old_folder == new_folder || old_folder.empty()) return;
  // The slash keeps "/m/a" from moving "/m/ab/x".
  const std::string below = old_folder + "/";
  for (auto& [crate, list] : references) {
    for (std::string& path : list) {
      if (path == old_folder)
        path = new_folder;
      else if (path.starts_with(below))
        path = new_folder + path.substr(old_folder.size());
    }
  }
}

namespace {

constexpr std::string_view kSeparator = "%%";
constexpr std::string_view kCrateSuffix = ".crate";

// ["A", "B"] joins to "A%%B"; an empty list joins to "".
std::string join_segments(const std::vector<std::string>& segments) {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += kSeparator;
    out += segments[i];
  }
  return out;
}

// Only one trailing ".crate" is removed; a key without it is compared whole.
std::string_view stem_of(std::string_view key) {
  if (key.ends_with(kCrateSuffix)) key.remove_suffix(kCrateSuffix.size());
  return key;
}

}  // namespace

void CrateReferences::rename_crate_prefix(const std::vector<std::string>& old_segments,
                                          const std::vector<std::string>& new_segments) {
  if (old_segments.empty() || old_segments == new_segments) return;
  const std::string old_prefix = join_segments(old_segments);
  const std::string new_prefix = join_segments(new_segments);
  const std::string child_prefix = old_prefix + std::string(kSeparator);

  // Keys are collected first, because extracting nodes while iterating the map would break the
  // loop.
  std::vector<std::string> selected;
  for (const auto& [key, list] : references) {
    const std::string_view stem = stem_of(key);
    // With old prefix "A", this matches "A.crate" and "A%%B.crate" but not "AB.crate".
    if (stem == old_prefix || stem.starts_with(child_prefix)) selected.push_back(key);
  }
  for (const std::string& key : selected) {
    const std::string_view rest = stem_of(key).substr(old_prefix.size());
    // Example: old [A], new [X] turns "A%%B.crate" into "X%%B.crate".
    const std::string new_key = new_prefix + std::string(rest) + std::string(kCrateSuffix);
    auto node = references.extract(key);
    std::vector<std::string>& target = references[new_key];
    // Appended to any list already under the new key; the merged entries are not deduplicated.
    target.insert(target.end(), node.mapped().begin(), node.mapped().end());
  }
}

std::filesystem::path references_path(const std::filesystem::path& serato_dir) {
  return state_file::orvale_dir(serato_dir) / "crate_references.json";
}

// When doc is given, repeated keys at both levels are refused; without it they are not checked.
CrateReferences crate_references_from_json(const nlohmann::json& value,
                                           const jr::StrictDocument* doc) {
  const auto& obj = jr::require_object(value, "struct CrateReferences");
  if (doc) doc->refuse_repeats(obj, {"schema_version", "references"});
  CrateReferences refs;
  refs.schema_version = state_file::read_schema_version(obj);
  const auto map = obj.find("references");
  // A missing references map gives no crates but keeps the schema version.
  if (map == obj.end()) return refs;
  if (!map->is_object()) jr::fail_type(*map, "a map", "references");
  if (doc) doc->refuse_any_repeat(*map, "references");
  for (const auto& [name, list] : map->items()) refs.references[name] = jr::as_text_list(list);
  return refs;
}

std::string serialize(const CrateReferences& refs) {
  // ordered_json keeps schema_version ahead of references in the text.
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  root["schema_version"] = refs.schema_version;
  root["references"] = state_file::object_of(
      refs.references,
      [](const std::vector<std::string>& list) { return nlohmann::ordered_json(list); });
  return state_file::to_text(root);
}

// A pending move whose move_made is true supplies the state without reading the file; otherwise
// the file on disk is loaded.
Result<CrateReferences> load(const std::filesystem::path& serato_dir) {
  ORVALE_ASSIGN(auto pending, load_pending_move(serato_dir));
  if (pending) {
    ORVALE_ASSIGN(const bool made, move_made(*pending));
    if (made) return std::move(pending->after);
  }
  return state_file::load<CrateReferences>(references_path(serato_dir), crate_references_from_json);
}

Result<void> save(const std::filesystem::path& serato_dir, const CrateReferences& refs) {
  ORVALE_TRY(state_file::save(serato_dir, references_path(serato_dir), serialize(refs)));
  // The record is dropped only after the new state is saved, so a failure between the two leaves
  // it for load to use.
  return drop_pending_move(serato_dir);
}

Result<void> save(const fs::OpenFolder& serato, const CrateReferences& refs) {
  // With an empty base, references_path gives just the file name, resolved inside the held folder.
  ORVALE_TRY(state_file::save(serato, references_path({}).filename(), serialize(refs)));
  // Through the held folder too: a lost drive's path leads elsewhere.
  return serato.remove(pending_move_path({}));
}

}  // namespace orvale_app_lib::serato::crate_references
