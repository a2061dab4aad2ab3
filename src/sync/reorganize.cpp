#include "sync/reorganize.h"

#include <sys/stat.h>

#include <set>
#include <utility>

#include "fs/file_io.h"
#include "platform/rename.h"
#include "serato/crate_references.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::sync::reorganize {

namespace {

struct Move {
  std::filesystem::path from;
  std::filesystem::path to;
};

bool something_at(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool is_folder(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string text_of(const std::filesystem::path& path) { return text::utf8_lossy(path.native()); }

// The part of a path below the root, both normalised and the path inside the root.
std::filesystem::path below_root(const std::filesystem::path& path,
                                 const std::filesystem::path& root) {
  auto it = path.begin();
  for (auto r = root.begin(); r != root.end() && it != path.end(); ++r) ++it;
  std::filesystem::path rest;
  for (; it != path.end(); ++it) rest /= *it;
  return rest;
}

std::string counted(std::size_t done, std::size_t total) {
  return " " + std::to_string(done) + " de " + std::to_string(total) +
         " mudanças já tinham sido aplicadas antes deste erro.";
}

Result<std::vector<Move>> validate(const std::filesystem::path& root,
                                   const std::vector<CrateFileOperation>& operations) {
  std::vector<Move> moves;
  std::set<std::filesystem::path> destinations;
  for (const auto& operation : operations) {
    ORVALE_ASSIGN(auto from, ensure_within_root(root, operation.from));
    ORVALE_ASSIGN(auto to, ensure_within_root(root, operation.to));
    if (!something_at(from)) {
      return AppError("'" + operation.from +
                      "' não existe mais — recarregue a árvore antes de aplicar.");
    }
    if (!destinations.insert(to).second) {
      return AppError("Mais de uma mudança pendente aponta para o mesmo destino: '" + operation.to +
                      "'.");
    }
    moves.push_back({std::move(from), std::move(to)});
  }
  return moves;
}

}  // namespace

Result<void> apply_reorganization(const std::string& music_folder, const std::string& serato_folder,
                                  const std::vector<CrateFileOperation>& operations) {
  if (!is_folder(music_folder))
    return AppError("Não foi possível acessar a pasta de músicas configurada.");
  const std::filesystem::path root = normalize_lexically(music_folder);
  ORVALE_ASSIGN(const auto moves, validate(root, operations));

  ORVALE_ASSIGN(auto references, serato::crate_references::load(serato_folder));
  bool references_changed = false;
  std::size_t done = 0;
  const auto already_there = [&](const Move& move) {
    return AppError("Não foi possível aplicar todas as mudanças: já existe algo em '" +
                    text_of(move.to) + "'." + counted(done, operations.size()));
  };
  for (const Move& move : moves) {
    if (something_at(move.to)) return already_there(move);
    ORVALE_TRY(fs::create_dir_all(move.to.parent_path()));
    const bool moved_folder = is_folder(move.from);
    // The rename itself refuses a name taken since the check, never replacing it.
    const std::error_code ec = platform::rename_no_replace(move.from, move.to);
    if (ec == std::errc::file_exists) return already_there(move);
    if (ec) {
      return AppError("Falha ao mover '" + text_of(move.from) + "' para '" + text_of(move.to) +
                      "': " + ec.message() + "." + counted(done, operations.size()));
    }
    ++done;
    if (moved_folder) {
      const auto old_segments = relative_segments(below_root(move.from, root));
      const auto new_segments = relative_segments(below_root(move.to, root));
      if (!old_segments.empty() && !new_segments.empty()) {
        references.rename_crate_prefix(old_segments, new_segments);
        references_changed = true;
      }
    } else {
      references.rename_track_path(text_of(move.from), text_of(move.to));
      references_changed = true;
    }
  }
  if (references_changed) ORVALE_TRY(serato::crate_references::save(serato_folder, references));
  return {};
}

}  // namespace orvale_app_lib::sync::reorganize
