/*
 * Reads, writes and edits the record of managed crate files, keyed by crate file name and holding
 * each crate's folder segments. Parsing checks types and, given the StrictDocument, refuses
 * repeated keys at each level. serialize emits schema_version, then managed_crates, and load and
 * save go through the shared state_file helpers.
 */
#include "serato/manifest.h"

#include "json/json_read.h"
#include "serato/state_file.h"

namespace orvale_app_lib::serato::manifest {

namespace jr = json_read;

void Manifest::register_crate(const std::string& crate_file_name,
                              std::vector<std::string> source_path) {
  // operator[] inserts or overwrites, so registering a name twice keeps only the latest segments.
  managed_crates[crate_file_name] = ManagedCrateEntry{std::move(source_path)};
}

void Manifest::unregister(const std::string& crate_file_name) {
  managed_crates.erase(crate_file_name);
}

std::filesystem::path manifest_path(const std::filesystem::path& serato_dir) {
  return state_file::orvale_dir(serato_dir) / "managed_crates.json";
}

Manifest manifest_from_json(const nlohmann::json& value, const jr::StrictDocument* doc) {
  const auto& obj = jr::require_object(value, "struct Manifest");
  if (doc) doc->refuse_repeats(obj, {"schema_version", "managed_crates"});
  Manifest manifest;
  manifest.schema_version = state_file::read_schema_version(obj);
  const auto crates = obj.find("managed_crates");
  // A record without managed_crates is an empty manifest, not an error.
  if (crates == obj.end()) return manifest;
  if (!crates->is_object()) jr::fail_type(*crates, "a map", "managed_crates");
  // Crate names are checked for repeats, as well as the fixed keys of each entry.
  if (doc) doc->refuse_any_repeat(*crates, "managed_crates");
  for (const auto& [name, entry] : crates->items()) {
    jr::require_object(entry, "struct ManagedCrateEntry");
    if (doc) doc->refuse_repeats(entry, {"source_path"});
    manifest.managed_crates[name] = ManagedCrateEntry{jr::text_list(entry, "source_path")};
  }
  return manifest;
}

std::string serialize(const Manifest& manifest) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  root["schema_version"] = manifest.schema_version;
  // Built from a std::map, the crates are handed over in key order.
  root["managed_crates"] =
      state_file::object_of(manifest.managed_crates, [](const ManagedCrateEntry& entry) {
        nlohmann::ordered_json value = nlohmann::ordered_json::object();
        value["source_path"] = entry.source_path;
        return value;
      });
  return state_file::to_text(root);
}

Result<Manifest> load(const std::filesystem::path& serato_dir) {
  return state_file::load<Manifest>(manifest_path(serato_dir), manifest_from_json);
}

Result<void> save(const std::filesystem::path& serato_dir, const Manifest& manifest) {
  return state_file::save(serato_dir, manifest_path(serato_dir), serialize(manifest));
}

Result<void> save(const fs::OpenFolder& serato, const Manifest& manifest) {
  // Only the file name is taken from the path, so the path is built from an empty folder path.
  return state_file::save(serato, manifest_path({}).filename(), serialize(manifest));
}

}  // namespace orvale_app_lib::serato::manifest
