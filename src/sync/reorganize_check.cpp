#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "fs/look_up.h"
#include "fs/other_spelling.h"
#include "media_library/media_library.h"
#include "serato/itch_library.h"
#include "serato/manifest.h"
#include "sync/reorganize_batch.h"

namespace orvale_app_lib::sync::reorganize {

namespace {

namespace fs = std::filesystem;

// Longest crate file name the Subcrates folder can hold.
constexpr std::size_t kMaxCrateFileName = 255;

// The disk as it would be after the moves walked so far, seen through names
// only, each place looked at once.
class NameWalk {
 public:
  explicit NameWalk(Lookups& lookups) : lookups_(lookups) {}

  // Where the path was before the batch; nothing when a move took it away.
  std::optional<fs::path> origin(fs::path path) const {
    for (auto move = made_.rbegin(); move != made_.rend(); ++move) {
      if (is_within(path, move->to))
        path = moved_path(path, move->to, move->from);
      else if (is_within(path, move->from))
        return std::nullopt;
    }
    return path;
  }
  // What is at the path, links followed or not; nothing when nothing is.
  Result<std::optional<struct stat>> look(const fs::path& path, bool follow = true) {
    const auto was = origin(path);
    if (!was) return std::optional<struct stat>();
    return lookups_.look(*was, follow);
  }
  // Whether `to` names `from` itself, spelled in other letter case.
  Result<bool> respells(const fs::path& from, const fs::path& to) const {
    const auto was = origin(from), would_be = origin(to);
    if (!was || !would_be) return false;
    return orvale_app_lib::fs::is_other_spelling_of(*was, *would_be);
  }
  void make(const Move& move) { made_.push_back(move); }

 private:
  Lookups& lookups_;
  std::vector<Move> made_;
};

// The name the move gives: the one typed, when the page sends it, else the
// last name of the destination as sent, before "." and ".." are resolved.
std::string_view new_name(const CrateFileOperation& requested) {
  if (requested.name) return *requested.name;
  const std::string_view to = requested.to;
  return to.substr(to.rfind('/') + 1);
}

// The name typed for a folder or track holds "/": as one name it would nest
// folders, in the folder itself or in others, whatever folders exist.
AppError name_with_slash(const std::string& to) {
  return AppError("Nome inválido em '" + to + "': o nome não pode conter \"/\".");
}

// What follows the name's last "."; nothing when it has none.
std::string_view extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// Equal but for the letter case of ASCII letters, as extensions are written.
bool same_letters(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The name a crate file cannot be made from, or a name no folder or file can have.
Result<void> check_new_name(const Move& move, bool moves_folder) {
  const std::string& to = move.requested->to;
  const std::string_view name = new_name(*move.requested);
  if (name.find('/') != std::string_view::npos) return name_with_slash(to);
  const bool unusable = name.empty() || name == "." || name == ".." ||
                        to.find('\0') != std::string::npos ||
                        name.find('\0') != std::string_view::npos;
  if (unusable) {
    return AppError("Nome inválido em '" + to +
                    "': o nome não pode ficar vazio, ser \".\" ou \"..\" nem conter NUL.");
  }
  // The typed name is the destination's last one, below the parent it names.
  if (move.requested->name && !to.ends_with("/" + std::string(name))) {
    return AppError("Caminho inválido: '" + to + "' não termina no nome \"" + std::string(name) +
                    "\".");
  }
  if (moves_folder && name.find("%%") != std::string_view::npos)
    return AppError("Nome inválido em '" + to + "': o nome de uma pasta não pode conter \"%%\".");
  // A track that lost or changed its extension would be no track any more:
  // it would leave its crates and the tree that could give it back its name.
  const std::string old_name = move.from.filename().native();
  if (!moves_folder && media_library::is_track_name(old_name)) {
    const std::string_view kept = extension_of(old_name);
    if (!same_letters(extension_of(name), kept)) {
      return AppError("Nome inválido em '" + to + "': o nome de uma música precisa manter a " +
                      "extensão \"." + std::string(kept) + "\".");
    }
  }
  return {};
}

struct WalkedMove {
  Move move;
  fs::path origin;  // where the moved node was before the batch
  bool folder = false;
};

Result<std::vector<WalkedMove>> walk_names(const std::vector<Move>& moves, std::size_t total,
                                           Lookups& lookups) {
  NameWalk walk(lookups);
  std::vector<WalkedMove> walked;
  for (const Move& move : moves) {
    const std::string& from = move.requested->from;
    const auto origin = walk.origin(move.from);
    // Looked at once: the answer says both whether it is there and what it is.
    ORVALE_ASSIGN(const auto source, walk.look(move.from));
    if (!origin || !source)
      return AppError("'" + from + "' não existe mais — recarregue a árvore antes de aplicar.");
    if (move.to != move.from && is_within(move.to, move.from)) {
      if (move.to.filename() != move.from.filename()) return name_with_slash(move.requested->to);
      return AppError("Não é possível mover '" + from + "' para dentro de si mesmo: '" +
                      move.requested->to + "'.");
    }
    const bool folder = S_ISDIR(source->st_mode);
    ORVALE_TRY(check_new_name(move, folder));
    ORVALE_ASSIGN(const auto at_destination, walk.look(move.to, false));
    if (at_destination) {
      ORVALE_ASSIGN(const bool respelled, walk.respells(move.from, move.to));
      if (!respelled) return already_taken(path_text(move.to), 0, total);
    }
    ORVALE_ASSIGN(const auto parent, walk.look(move.to.parent_path()));
    if (!parent || !S_ISDIR(parent->st_mode)) {
      return AppError("A pasta de destino de '" + move.requested->to +
                      "' não existe — recarregue a árvore antes de aplicar (um nome não pode "
                      "conter \"/\").");
    }
    walk.make(move);
    walked.push_back({move, *origin, folder});
  }
  return walked;
}

// The folders below `folder` that stay in it through the batch, as paths
// relative to it; sub-folders moved by the batch bring their own checks.
void kept_folders(const media_library::MediaLibrary& node, const fs::path& place,
                  const fs::path& relative, const std::set<fs::path>& moved_origins,
                  std::vector<fs::path>& out) {
  for (const auto& child : node.children) {
    const fs::path child_place = place / child.name;
    if (moved_origins.contains(child_place)) continue;
    out.push_back(relative / child.name);
    kept_folders(child, child_place, relative / child.name, moved_origins, out);
  }
}

}  // namespace

AppError already_taken(const std::string& place, std::size_t done, std::size_t total) {
  return AppError("Não foi possível aplicar todas as mudanças: já existe algo em '" + place +
                  "'. " + std::to_string(done) + " de " + std::to_string(total) +
                  " mudanças já tinham sido aplicadas antes deste erro.");
}

Result<void> check_batch(const fs::path& root, const fs::path& serato, std::vector<Move>& moves,
                         std::size_t total, Lookups& lookups) {
  ORVALE_ASSIGN(const auto walked, walk_names(moves, total, lookups));
  bool any_folder = false;
  std::set<fs::path> moved_origins;
  for (std::size_t k = 0; k < walked.size(); ++k) {
    moves[k].folder = walked[k].folder;
    any_folder |= walked[k].folder;
    moved_origins.insert(walked[k].origin);
  }
  if (!any_folder) return {};

  // A crate file stays free for a moved folder only when the folder it was
  // made from leaves its place in this batch.
  ORVALE_ASSIGN(const auto manifest, serato::manifest::load(serato));
  const auto vacated = [&](const std::string& crate) -> Result<bool> {
    const auto entry = manifest.managed_crates.find(crate);
    if (entry == manifest.managed_crates.end()) return false;
    fs::path folder = root;
    for (const auto& segment : entry->second.source_path) folder /= segment;
    ORVALE_ASSIGN(const auto found, orvale_app_lib::fs::look_up(folder).or_error());
    if (found.absent()) return false;
    for (const auto& origin : moved_origins)
      if (is_within(folder, origin)) return true;
    return false;
  };
  const fs::path subcrates = serato / "Subcrates";
  for (std::size_t k = 0; k < walked.size(); ++k) {
    if (!walked[k].folder) continue;
    fs::path final_place = walked[k].move.to;
    for (std::size_t later = k + 1; later < walked.size(); ++later)
      final_place = moved_path(final_place, walked[later].move.from, walked[later].move.to);
    const auto base = relative_segments(below_root(final_place, root));

    const auto old_base = relative_segments(below_root(walked[k].origin, root));
    std::vector<fs::path> below{fs::path()};
    const auto tree = media_library::scan(walked[k].origin, false, serato);
    if (tree.leave_out_error) return orvale_app_lib::fs::unreadable(serato, tree.leave_out_error);
    kept_folders(tree, walked[k].origin, {}, moved_origins, below);
    for (const fs::path& relative : below) {
      auto segments = base;
      for (auto& segment : relative_segments(relative)) segments.push_back(std::move(segment));
      const std::string crate = serato::itch_library::crate_file_name(segments);
      if (crate.size() > kMaxCrateFileName) {
        return AppError("Nome longo demais em '" + walked[k].move.requested->to +
                        "': a playlist \"" + crate + "\" passaria de " +
                        std::to_string(kMaxCrateFileName) + " bytes.");
      }
      // The crate found may be the folder's own under its old spelling, leaving with it.
      auto old_segments = old_base;
      for (auto& segment : relative_segments(relative)) old_segments.push_back(std::move(segment));
      const std::string old_crate = serato::itch_library::crate_file_name(old_segments);
      ORVALE_ASSIGN(const auto taken,
                    orvale_app_lib::fs::look_up(subcrates / crate, orvale_app_lib::fs::Links::keep)
                        .or_error());
      if (taken.absent()) continue;
      ORVALE_ASSIGN(const bool freed, vacated(crate));
      if (freed) continue;
      ORVALE_ASSIGN(const bool old_vacated, vacated(old_crate));
      if (old_vacated) {
        ORVALE_ASSIGN(const bool own, orvale_app_lib::fs::is_other_spelling_of(
                                          subcrates / old_crate, subcrates / crate));
        if (own) continue;
      }
      return already_taken(path_text(subcrates / crate), 0, total);
    }
  }
  return {};
}

}  // namespace orvale_app_lib::sync::reorganize
