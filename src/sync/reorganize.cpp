#include "sync/reorganize.h"

#include <set>
#include <utility>

#include "fs/look_up.h"
#include "fs/other_spelling.h"
#include "fs/temporary_file.h"
#include "platform/rename.h"
#include "serato/crate_references.h"
#include "serato/pending_move.h"
#include "sync/reorganize_batch.h"

namespace orvale_app_lib::sync::reorganize {

namespace {

namespace crate_references = serato::crate_references;

// Whether anything has the name, links kept as they are: a link to nothing
// takes the name too. A look-up that failed is the error.
Result<bool> something_at(const std::filesystem::path& path) {
  ORVALE_ASSIGN(const fs::LookUp found, fs::look_up(path, fs::Links::keep).or_error());
  return !found.absent();
}

// Whether a rename that answered an error was made all the same, as a drive
// may answer once it has done it; an error when the disk cannot tell.
Result<bool> made_anyway(const Move& move, const std::error_code& ec,
                         const std::filesystem::path& step) {
  // Refused because the name is taken: nothing was renamed.
  if (ec == std::errc::file_exists) return false;
  crate_references::PendingMove asked;
  asked.from = path_text(move.from);
  asked.to = path_text(move.to);
  asked.step = step.string();
  return crate_references::move_made(asked);
}

// A failure to save the references, with the count of moves made.
AppError not_saved(const AppError& error, std::size_t done, std::size_t total) {
  return AppError("Falha ao salvar as referências das playlists: " + error.message + "." +
                  changes_made(done, total));
}

Result<std::vector<Move>> validate(const std::filesystem::path& root,
                                   const std::vector<CrateFileOperation>& operations,
                                   Lookups& lookups) {
  std::vector<Move> moves;
  std::set<std::filesystem::path> sources, destinations;
  for (const auto& operation : operations) {
    ORVALE_ASSIGN(auto from, ensure_within_root(root, operation.from));
    ORVALE_ASSIGN(auto to, ensure_within_root(root, operation.to));
    if (!sources.insert(from).second)
      return AppError("Mais de uma mudança pendente move '" + operation.from + "'.");
    if (!destinations.insert(to).second) {
      return AppError("Mais de uma mudança pendente aponta para o mesmo destino: '" + operation.to +
                      "'.");
    }
    // Whether the source is there is judged by the batch's own walk: an
    // earlier move may bring it, as in a swap through a temporary name.
    ORVALE_ASSIGN(const auto source, lookups.look(from));
    moves.push_back({std::move(from), std::move(to), &operation, false, source.has_value()});
  }
  return moves;
}

// One move with the references kept in step: the references of after the
// move are saved beside the record before the rename and as the record after
// it, so that a kill at any moment leaves one side that the disk bears out.
Result<void> make_move(const std::filesystem::path& root, const std::string& serato,
                       const Move& move, const serato::crate_file::CratePaths& paths,
                       crate_references::CrateReferences& references, std::size_t done,
                       std::size_t total) {
  ORVALE_ASSIGN(const bool respelled, fs::is_other_spelling_of(move.from, move.to));
  ORVALE_ASSIGN(const bool taken, something_at(move.to));
  if (taken && !respelled) return already_taken(path_text(move.to), done, total);
  auto after = followed(references, root, move, move.folder, paths);
  // A rename only of letter case may pass through a hidden name: recorded
  // too, so that a kill half-way cannot leave the folder hidden for good.
  const std::filesystem::path step =
      respelled ? fs::temporary_beside(move.to) : std::filesystem::path();
  const bool recorded = after != references || respelled;
  if (recorded) {
    const auto pending = crate_references::save_pending_move(
        serato, {path_text(move.from), path_text(move.to), after, step.string()});
    if (!pending) return not_saved(pending.error(), done, total);
  }
  // The rename itself refuses a name taken since the check, never replacing it.
  const std::error_code ec = platform::rename_no_replace(move.from, move.to, step);
  const auto made = ec ? made_anyway(move, ec, step) : Result<bool>(true);
  if (!made.ok() || !*made) {
    // Left under the middle name, the pending move lets the next run finish it;
    // so it does when the disk could not tell whether the move was made.
    const auto left_at_step = respelled ? something_at(step) : Result<bool>(false);
    // A step that cannot be seen may hold it: said as where it may be left.
    const bool halfway = respelled && (!left_at_step.ok() || *left_at_step);
    // Otherwise the pending move reads as not made; dropping it is only tidier.
    if (recorded && !halfway && made.ok()) (void)crate_references::drop_pending_move(serato);
    if (ec == std::errc::file_exists) return already_taken(path_text(move.to), done, total);
    return AppError("Falha ao mover '" + path_text(move.from) + "' para '" + path_text(move.to) +
                    "': " + system_error_text(ec) + "." +
                    (halfway ? crate_references::where_left(step) : std::string()) +
                    changes_made(done, total));
  }
  if (recorded) {
    const auto saved = crate_references::save(serato, after);
    if (!saved) return not_saved(saved.error(), done + 1, total);
  }
  references = std::move(after);
  return {};
}

}  // namespace

Result<void> apply_reorganization(const std::string& music_folder, const std::string& serato_folder,
                                  const std::vector<CrateFileOperation>& operations,
                                  const std::vector<CrateReferenceAddition>& additions) {
  const fs::LookUp music = fs::look_up(music_folder);
  if (music.failed()) {
    return AppError(
        "Não foi possível acessar a pasta de músicas configurada: " + music.cause().message + ".");
  }
  if (!music.is(fs::Kind::folder))
    return AppError("Não foi possível acessar a pasta de músicas configurada.");
  // A move an earlier run left half-made or half-recorded is settled by what
  // the disk shows.
  ORVALE_TRY(crate_references::finish_pending_step(serato_folder, music_folder));
  ORVALE_TRY(crate_references::settle_pending_move(serato_folder));
  const std::filesystem::path root = normalize_lexically(music_folder);
  Lookups lookups;
  ORVALE_ASSIGN(auto validated, validate(root, operations, lookups));
  auto moves = workable_order(std::move(validated));
  ORVALE_TRY(check_batch(root, serato_folder, moves, operations.size(), lookups));

  ORVALE_ASSIGN(auto references, crate_references::load(serato_folder));
  const auto paths = serato::crate_file::CratePaths::of_library(root.string());
  // Additions are recorded under the names of now and follow each move, so
  // the moves made keep theirs whatever stops the batch.
  const auto placed = before_the_moves(additions, root, moves, paths);
  for (const auto& addition : placed)
    if (addition) references.add(addition->crate_file_name, addition->track_path);
  const std::size_t total = operations.size();
  if (!additions.empty()) {
    const auto saved = crate_references::save(serato_folder, references);
    if (!saved) return not_saved(saved.error(), 0, total);
  }
  for (std::size_t done = 0; done < moves.size(); ++done)
    ORVALE_TRY(make_move(root, serato_folder, moves[done], paths, references, done, total));

  bool late = false;
  for (std::size_t at = 0; at < additions.size(); ++at) {
    if (placed[at]) continue;
    references.add(additions[at].crate_file_name, additions[at].track_path);
    late = true;
  }
  if (late) {
    const auto saved = crate_references::save(serato_folder, references);
    if (!saved) return not_saved(saved.error(), moves.size(), total);
  }
  return {};
}

std::string changes_made(std::size_t done, std::size_t total) {
  return " " + std::to_string(done) + " de " + std::to_string(total) +
         " mudanças já tinham sido aplicadas antes deste erro.";
}

}  // namespace orvale_app_lib::sync::reorganize
