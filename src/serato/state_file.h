#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.h"
#include "fs/open_folder.h"
#include "json/strict_document.h"

namespace orvale_app_lib::serato::state_file {

// What a state file was on disk when it was read: a later look that finds the
// same file, size and times finds the same record.
// A look that failed knows nothing: its stamp equals none, so the record is
// read again.
struct Stamp {
  bool exists = false;
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_ns = 0, changed_ns = 0;
  int error = 0;

  bool operator==(const Stamp& other) const {
    return error == 0 && other.error == 0 && exists == other.exists && device == other.device &&
           inode == other.inode && size == other.size && modified_ns == other.modified_ns &&
           changed_ns == other.changed_ns;
  }
};
Stamp stamp_of(const std::filesystem::path& path);

// The program's own folder inside the Serato folder.
std::filesystem::path orvale_dir(const std::filesystem::path& serato_dir);
// The parsed JSON of a state file; no value when there is no such file. Any
// other failure to look at, read or parse it is an error that names the file.
Result<std::optional<json_read::StrictDocument>> read_json(const std::filesystem::path& path);
// The error of a state file whose text is not a record of its kind.
AppError damaged(const std::filesystem::path& path, const std::string& detail);
// Creates the Orvale folder and replaces the file with the text, unless it
// holds that text already.
Result<void> save(const std::filesystem::path& serato_dir, const std::filesystem::path& path,
                  const std::string& text);
// The same for the file of that name in the Orvale folder of the Serato folder held open.
Result<void> save(const fs::OpenFolder& serato, const std::string& file_name,
                  const std::string& text);
// The written form: two-space pretty JSON without a final line feed.
std::string to_text(const nlohmann::ordered_json& value);
// A map's entries as one object, in the map's own order (byte order for the
// state files' maps). Appended as they come: the ordered object's search for
// an existing key on each insert would make saving a large map quadratic.
template <typename Map, typename ToJson>
nlohmann::ordered_json object_of(const Map& map, ToJson to_json) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  auto& entries = object.get_ref<nlohmann::ordered_json::object_t&>();
  entries.reserve(map.size());
  for (const auto& [key, value] : map) entries.emplace_back(key, to_json(value));
  return object;
}
// `schema_version`: 1 when absent; anything but an unsigned 32-bit number throws.
std::uint32_t read_schema_version(const nlohmann::json& object);

// Whether a name read back from a state file can be joined onto a folder: the
// program only writes names made from folder names, so one that is empty, "."
// or "..", or holds a separator or a NUL is none of its own.
bool is_plain_file_name(std::string_view name);

// Loads a record: an absent file is the empty record, an unreadable or damaged one an error.
template <typename Record, typename FromJson>
Result<Record> load(const std::filesystem::path& path, FromJson from_json) {
  ORVALE_ASSIGN(const std::optional<json_read::StrictDocument> doc, read_json(path));
  if (!doc) return Record{};
  try {
    return from_json(doc->root(), &*doc);
  } catch (const std::exception& e) {
    return damaged(path, e.what());
  }
}

}  // namespace orvale_app_lib::serato::state_file
