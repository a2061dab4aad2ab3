#include "sync/reorganize.h"

#include <sys/stat.h>

#include <set>
#include <utility>

#include "fs/other_spelling.h"
#include "platform/rename.h"
#include "serato/crate_references.h"
#include "sync/reorganize_batch.h"

namespace orvale_app_lib::sync::reorganize {

namespace {

namespace crate_references = serato::crate_references;

bool something_at(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool is_folder(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string counted(std::size_t done, std::size_t total) {
  return " " + std::to_string(done) + " de " + std::to_string(total) +
         " mudanças já tinham sido aplicadas antes deste erro.";
}

Result<std::vector<Move>> validate(const std::filesystem::path& root,
                                   const std::vector<CrateFileOperation>& operations) {
  std::vector<Move> moves;
  std::set<std::filesystem::path> sources, destinations;
  for (const auto& operation : operations) {
    ORVALE_ASSIGN(auto from, ensure_within_root(root, operation.from));
    ORVALE_ASSIGN(auto to, ensure_within_root(root, operation.to));
    if (!something_at(from)) {
      return AppError("'" + operation.from +
                      "' não existe mais — recarregue a árvore antes de aplicar.");
    }
    if (!sources.insert(from).second)
      return AppError("Mais de uma mudança pendente move '" + operation.from + "'.");
    if (!destinations.insert(to).second) {
      return AppError("Mais de uma mudança pendente aponta para o mesmo destino: '" + operation.to +
                      "'.");
    }
    moves.push_back({std::move(from), std::move(to), &operation});
  }
  return moves;
}

// One move with the references kept in step: both names are saved before the
// rename and the new ones after it, so a kill at any moment loses none.
Result<void> make_move(const std::filesystem::path& root, const std::string& serato,
                       const Move& move, const serato::crate_file::CratePaths& paths,
                       crate_references::CrateReferences& references, std::size_t done,
                       std::size_t total) {
  if (something_at(move.to) && !fs::is_other_spelling_of(move.from, move.to))
    return already_taken(path_text(move.to), done, total);
  auto after = followed(references, root, move, move.folder, paths);
  const bool follows = after != references;
  if (follows) ORVALE_TRY(crate_references::save(serato, both_sides(references, after)));
  // The rename itself refuses a name taken since the check, never replacing it.
  const std::error_code ec = platform::rename_no_replace(move.from, move.to);
  if (ec) {
    // Both sides are kept already; putting the old record back is only tidier.
    if (follows) (void)crate_references::save(serato, references);
    if (ec == std::errc::file_exists) return already_taken(path_text(move.to), done, total);
    return AppError("Falha ao mover '" + path_text(move.from) + "' para '" + path_text(move.to) +
                    "': " + system_error_text(ec) + "." + counted(done, total));
  }
  if (follows) ORVALE_TRY(crate_references::save(serato, after));
  references = std::move(after);
  return {};
}

}  // namespace

Result<void> apply_reorganization(const std::string& music_folder, const std::string& serato_folder,
                                  const std::vector<CrateFileOperation>& operations,
                                  const std::vector<CrateReferenceAddition>& additions) {
  if (!is_folder(music_folder))
    return AppError("Não foi possível acessar a pasta de músicas configurada.");
  const std::filesystem::path root = normalize_lexically(music_folder);
  ORVALE_ASSIGN(auto validated, validate(root, operations));
  auto moves = workable_order(std::move(validated));
  ORVALE_TRY(check_batch(root, serato_folder, moves, operations.size()));

  ORVALE_ASSIGN(auto references, crate_references::load(serato_folder));
  const auto paths = serato::crate_file::CratePaths::of_library(root.string());
  // Additions are recorded under the names of now and follow each move, so
  // the moves made keep theirs whatever stops the batch.
  const auto placed = before_the_moves(additions, root, moves, paths);
  for (const auto& addition : placed)
    if (addition) references.add(addition->crate_file_name, addition->track_path);
  if (!additions.empty()) ORVALE_TRY(crate_references::save(serato_folder, references));
  for (std::size_t done = 0; done < moves.size(); ++done)
    ORVALE_TRY(
        make_move(root, serato_folder, moves[done], paths, references, done, operations.size()));

  bool late = false;
  for (std::size_t at = 0; at < additions.size(); ++at) {
    if (placed[at]) continue;
    references.add(additions[at].crate_file_name, additions[at].track_path);
    late = true;
  }
  if (late) ORVALE_TRY(crate_references::save(serato_folder, references));
  return {};
}

}  // namespace orvale_app_lib::sync::reorganize
