/*
 * Rewrites crate references so they follow one file or folder move, and uses that to carry
 * references asked for after a batch of moves back to the names they had before it. `followed`
 * copies the references and renames track paths; a folder move also renames crate name prefixes
 * and track folders. `before_the_moves` undoes the moves from last to first, then replays them
 * forward. An addition that does not come back to itself gets an empty slot, so the output stays
 * aligned with the additions.
 */
#include "serato/crate_file.h"
#include "sync/reorganize_batch.h"

namespace orvale_app_lib::sync::reorganize {

using serato::crate_references::CrateReferences;

CrateReferences followed(const CrateReferences& before, const std::filesystem::path& root,
                         const Move& move, bool moves_folder,
                         const serato::crate_file::CratePaths& paths) {
  CrateReferences after = before;
  const std::string old_text = path_text(move.from);
  const std::string new_text = path_text(move.to);
  const std::string old_listed = paths.crate_form(old_text);
  const std::string new_listed = paths.crate_form(new_text);
  // A folder move renames every track under the folder and the crates named after it below the
  // root; a file move touches only that one track path.
  if (moves_folder) {
    const auto old_segments = relative_segments(below_root(move.from, root));
    const auto new_segments = relative_segments(below_root(move.to, root));
    // When either end has no segments below the root, crate names are left as they are.
    if (!old_segments.empty() && !new_segments.empty())
      after.rename_crate_prefix(old_segments, new_segments);
    after.rename_track_folder(old_text, new_text);
    // The crate form can differ from the plain path text, so references kept in either form follow
    // the move. When the two match, a second rename would only repeat the first.
    if (old_listed != old_text) after.rename_track_folder(old_listed, new_listed);
  } else {
    after.rename_track_path(old_text, new_text);
    if (old_listed != old_text) after.rename_track_path(old_listed, new_listed);
  }
  return after;
}

std::vector<std::optional<CrateReferenceAddition>> before_the_moves(
    const std::vector<CrateReferenceAddition>& additions, const std::filesystem::path& root,
    const std::vector<Move>& moves, const serato::crate_file::CratePaths& paths) {
  std::vector<std::optional<CrateReferenceAddition>> out;
  out.reserve(additions.size());
  for (const auto& addition : additions) {
    CrateReferences given;
    given.references[addition.crate_file_name] = {addition.track_path};
    CrateReferences back = given;
    // Each move is undone with `to` and `from` swapped, last move first, so a later move is undone
    // before an earlier one it depends on.
    for (auto move = moves.rbegin(); move != moves.rend(); ++move)
      back = followed(back, root, {move->to, move->from, move->requested, move->folder},
                      move->folder, paths);
    // Walking the moves forward again shows whether they lead back to the given names.
    CrateReferences forth = back;
    for (const Move& move : moves) forth = followed(forth, root, move, move.folder, paths);
    // Two names that collapse into one under the moves, or a rename that cannot be undone, end up
    // differing from `given`.
    if (forth != given) {
      out.emplace_back();
      continue;
    }
    const auto& [crate, paths] = *back.references.begin();
    out.push_back(CrateReferenceAddition{paths.front(), crate});
  }
  return out;
}

}  // namespace orvale_app_lib::sync::reorganize
