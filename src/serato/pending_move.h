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
// Whether the disk shows the move made.
bool move_made(const PendingMove& move);
// The sentence that says where a rename stopped half-way left the file or folder.
std::string where_left(const std::filesystem::path& step);

}  // namespace orvale_app_lib::serato::crate_references
