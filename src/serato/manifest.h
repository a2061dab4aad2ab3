#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "error/result.h"
#include "fs/open_folder.h"
#include "json/strict_document.h"

namespace orvale_app_lib::serato::manifest {

// A managed crate file: the folder segments it was made from.
struct ManagedCrateEntry {
  std::vector<std::string> source_path;

  bool operator==(const ManagedCrateEntry&) const = default;
};

// managed_crates.json: the crate files the sync created or adopted, keyed by crate file name.
struct Manifest {
  std::uint32_t schema_version = 1;
  std::map<std::string, ManagedCrateEntry> managed_crates;

  // Records the crate with its folder segments, replacing an earlier entry ("register" is taken).
  void register_crate(const std::string& crate_file_name, std::vector<std::string> source_path);
  // Drops the crate file name; nothing happens when it is not listed.
  void unregister(const std::string& crate_file_name);

  bool operator==(const Manifest&) const = default;
};

// <Serato folder>/Orvale/managed_crates.json.
std::filesystem::path manifest_path(const std::filesystem::path& serato_dir);
// Loads the manifest; a missing file is an empty one.
Result<Manifest> load(const std::filesystem::path& serato_dir);
// Creates the Orvale folder and overwrites the file with the whole manifest.
Result<void> save(const std::filesystem::path& serato_dir, const Manifest& manifest);
// The same inside the Serato folder held open.
Result<void> save(const fs::OpenFolder& serato, const Manifest& manifest);

// Throws on a wrong type, an out-of-range schema_version or a missing source_path,
// and on a key given twice when the value comes from `doc`.
Manifest manifest_from_json(const nlohmann::json& value,
                            const json_read::StrictDocument* doc = nullptr);
// The written form: two-space pretty JSON, keys in byte order, no final line feed.
std::string serialize(const Manifest& manifest);

}  // namespace orvale_app_lib::serato::manifest
