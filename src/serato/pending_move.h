#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "error/result.h"
#include "serato/crate_references.h"

// The pending move beside crate_references.json, as its load reads it.
namespace orvale_app_lib::serato::crate_references {

// The pending move recorded, if any; an unreadable one is an error.
Result<std::optional<PendingMove>> load_pending_move(const std::filesystem::path& serato_dir);
// Whether the disk shows the move made; an error when a look at it failed.
Result<bool> move_made(const PendingMove& move);
// A file or folder that a kill left under the middle name of a pending move,
// and where finishing the move puts it: its new name, or its old one when
// the new is taken. Looking renames nothing.
struct LeftStep {
  std::filesystem::path at;
  std::filesystem::path goes_to;
  bool folder = false;
  // The references once it is there: the record's side when it reaches its
  // new name; nothing when the references file stands.
  std::optional<CrateReferences> references;
};
Result<std::optional<LeftStep>> left_step(const std::filesystem::path& serato_dir,
                                          const std::filesystem::path& music_dir);

// The sentence that says where a rename stopped half-way left the file or folder.
std::string where_left(const std::filesystem::path& step);

}  // namespace orvale_app_lib::serato::crate_references
