#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "error/result.h"
#include "serato/crate_paths.h"
#include "serato/crate_references.h"
#include "sync/reorganize.h"

// The pieces of apply_reorganization: the moves of one batch, their order and
// the checks made on names before the first of them is made.
namespace orvale_app_lib::sync::reorganize {

// One requested move with both paths normalised inside the music folder.
struct Move {
  std::filesystem::path from;
  std::filesystem::path to;
  const CrateFileOperation* requested = nullptr;
  bool folder = false;  // known once the batch is checked
  bool present = true;  // something is at `from` before the batch
};

// Whether the path is the base or lies below it, compared component by component.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& base);
// The path once whatever was at `from` is at `to`; unchanged when not within `from`.
std::filesystem::path moved_path(const std::filesystem::path& path,
                                 const std::filesystem::path& from,
                                 const std::filesystem::path& to);
// The path as text, invalid UTF-8 replaced.
std::string path_text(const std::filesystem::path& path);
// The part of a path below the root; the path must lie within the root.
std::filesystem::path below_root(const std::filesystem::path& path,
                                 const std::filesystem::path& root);

// The looks at the disk a batch's checks take, each path looked at once and
// its answer kept: a second look may answer otherwise, and a look that
// failed says nothing about what is there.
class Lookups {
 public:
  // The path's metadata, links followed or not; nothing when nothing is
  // there. Any other failure is the error, naming the path.
  Result<std::optional<struct stat>> look(const std::filesystem::path& path, bool follow = true);

 private:
  struct Answer {
    std::optional<struct stat> found;
    int error = 0;
  };
  std::map<std::pair<std::filesystem::path, bool>, Answer> seen_;
};

// The moves in an order that can be made one after the other: a move whose
// destination another move frees runs after it, and a move inside a folder
// that another move takes away runs before it. Otherwise the order is kept.
std::vector<Move> workable_order(std::vector<Move> moves);

// Walks the ordered batch on names, as the disk would be after each move, and
// refuses it whole when any move could not be made or would leave a crate the
// Serato folder cannot hold. Marks the moves that move a folder.
Result<void> check_batch(const std::filesystem::path& root, const std::filesystem::path& serato,
                         std::vector<Move>& moves, std::size_t total, Lookups& lookups);

// The references once the move is made: the crates of a moved folder and of
// its sub-folders take their new names, and the track paths that lay at the
// moved place follow it, in both the absolute and the crate files' form.
serato::crate_references::CrateReferences followed(
    const serato::crate_references::CrateReferences& before, const std::filesystem::path& root,
    const Move& move, bool moves_folder, const serato::crate_file::CratePaths& paths);
// Each addition under the names it has before the batch, when the moves carry
// those names to the ones it was given; nothing for an addition naming a place
// the batch empties, which only the finished batch can record.
std::vector<std::optional<CrateReferenceAddition>> before_the_moves(
    const std::vector<CrateReferenceAddition>& additions, const std::filesystem::path& root,
    const std::vector<Move>& moves, const serato::crate_file::CratePaths& paths);

// The message for a destination already taken, with the count of moves made.
AppError already_taken(const std::string& place, std::size_t done, std::size_t total);

}  // namespace orvale_app_lib::sync::reorganize
