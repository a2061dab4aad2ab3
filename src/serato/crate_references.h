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

namespace orvale_app_lib::serato::crate_references {

// crate_references.json: per crate file name, the tracks the user added to it.
struct CrateReferences {
  std::uint32_t schema_version = 1;
  std::map<std::string, std::vector<std::string>> references;

  // Appends the track path to the crate's list unless the list already holds it.
  void add(const std::string& crate_file_name, const std::string& track_path);
  // Drops the crate and its list; nothing happens when it is not listed.
  void remove_crate(const std::string& crate_file_name);
  // Replaces every element equal to the old path, in every list, by the new one.
  void rename_track_path(const std::string& old_path, const std::string& new_path);
  // Rewrites every element that is the old folder or lies below it to the same
  // place below the new folder.
  void rename_track_folder(const std::string& old_folder, const std::string& new_folder);
  // Moves the lists of a crate and its sub-crates under the new folder segments.
  void rename_crate_prefix(const std::vector<std::string>& old_segments,
                           const std::vector<std::string>& new_segments);

  bool operator==(const CrateReferences&) const = default;
};

// A move of a file or folder of the music folder under way: the references
// as they are once it is made, saved beside the record before the move.
// Until the record is saved again, loading answers this side when the disk
// shows the move made, and the record as it stands otherwise.
struct PendingMove {
  std::string from;
  std::string to;
  CrateReferences after;
  // The hidden name beside `to` that a rename only of letter case passes
  // through where the drive cannot make it in place; empty for other moves.
  std::string step;
};

// <Serato folder>/Orvale/crate_references.json.
std::filesystem::path references_path(const std::filesystem::path& serato_dir);
// <Serato folder>/Orvale/crate_references.pending.json.
std::filesystem::path pending_move_path(const std::filesystem::path& serato_dir);
// Loads the references, the side of a pending move that the disk shows; a
// missing file is an empty record.
Result<CrateReferences> load(const std::filesystem::path& serato_dir);
// Creates the Orvale folder and overwrites the file with the whole record,
// which then stands alone: a pending move is dropped.
Result<void> save(const std::filesystem::path& serato_dir, const CrateReferences& references);
// The same inside the Serato folder held open.
Result<void> save(const fs::OpenFolder& serato, const CrateReferences& references);
// Records the move about to be made, whole or not at all.
Result<void> save_pending_move(const std::filesystem::path& serato_dir, const PendingMove& move);
// Forgets a pending move (after a rename that failed); none is no error.
Result<void> drop_pending_move(const std::filesystem::path& serato_dir);
// Takes a file or folder of the music folder that a kill left under the
// middle name of a pending move on to its new name, or back to its old one
// when the new is taken; an error says where it is when neither rename can
// be made. The commands that write run it before anything looks at the
// music folder; a preview only shows it done.
Result<void> finish_pending_step(const std::filesystem::path& serato_dir,
                                 const std::filesystem::path& music_dir);
// Saves the side of a pending move that the disk shows as the record, so
// that later moves on disk cannot turn the choice; nothing without one.
Result<void> settle_pending_move(const std::filesystem::path& serato_dir);

// Throws on a wrong type or an out-of-range schema_version, and on a key given
// twice when the value comes from `doc`.
CrateReferences crate_references_from_json(const nlohmann::json& value,
                                           const json_read::StrictDocument* doc = nullptr);
// The written form: two-space pretty JSON, keys in byte order, no final line feed.
std::string serialize(const CrateReferences& references);

}  // namespace orvale_app_lib::serato::crate_references
