#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "duplicates/unicode_text.h"
#include "fs/drive_flush.h"
#include "fs/file_io.h"
#include "fs/temporary_file.h"
#include "serato/crate_references.h"
#include "serato/manifest.h"
#include "sync/backup.h"
#include "sync/engine.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::sync::engine {

namespace {

const char* verb_of(CrateChangeKind kind) {
  switch (kind) {
    case CrateChangeKind::new_crate:
      return "Criando";
    case CrateChangeKind::updated:
      return "Atualizando";
    case CrateChangeKind::removed:
      return "Removendo";
    case CrateChangeKind::adopted_existing:
      return "Adotando";
    case CrateChangeKind::unchanged:
      break;
  }
  return "";
}

std::string progress_message(const CrateChange& change) {
  return std::string(verb_of(change.kind)) + " playlist \"" + change.file_name + "\"";
}

// Why no crate file can stand at the target, as its one look at the target
// found it; nothing when the change can go ahead. One such crate must not
// stop the sync of all the others.
std::optional<std::string> unwritable_reason(const std::filesystem::file_status& found,
                                             const std::error_code& looked) {
  if (looked.value() == ENAMETOOLONG)
    return "O nome do arquivo da playlist é longo demais para o sistema de arquivos.";
  switch (found.type()) {
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
      return std::nullopt;
    default:
      return "Já existe em Subcrates algo com esse nome que não é um arquivo de playlist.";
  }
}

// This program's temporary files that a kill or a failed rename left behind
// in the folders a sync writes.
void remove_leftover_temporaries(const std::filesystem::path& serato_dir) {
  fs::remove_leftover_temporaries(serato_dir / "Subcrates", [](std::string_view stem) {
    return stem.ends_with(".crate") || fs::is_stand_in_stem(stem);
  });
  const std::string manifest = serato::manifest::manifest_path(serato_dir).filename().string();
  const std::string references =
      serato::crate_references::references_path(serato_dir).filename().string();
  const std::string pending =
      serato::crate_references::pending_move_path(serato_dir).filename().string();
  fs::remove_leftover_temporaries(
      serato::manifest::manifest_path(serato_dir).parent_path(), [&](std::string_view stem) {
        return stem == manifest || stem == references || stem == pending;
      });
  fs::remove_leftover_temporaries(serato_dir,
                                  [](std::string_view stem) { return stem == "neworder.pref"; });
}

// A crate renamed only in letter case is, on a drive that ignores case, the
// very file the removal of its old name would delete: such removals go first.
void remove_old_spellings_first(std::vector<const CrateChange*>& selected) {
  std::unordered_set<std::string> written;
  for (const CrateChange* change : selected)
    if (change->kind != CrateChangeKind::removed)
      written.insert(duplicates::unicode_lower(change->file_name));
  std::stable_partition(selected.begin(), selected.end(), [&](const CrateChange* change) {
    return change->kind == CrateChangeKind::removed &&
           written.contains(duplicates::unicode_lower(change->file_name));
  });
}

// The run's state between the first and the last change.
struct Run {
  std::filesystem::path serato_dir;
  backup::Session backups;
  serato::manifest::Manifest manifest;
  serato::crate_references::CrateReferences references;
  SyncSummary summary;
  bool backed_up = false;

  Run(const std::filesystem::path& dir, serato::manifest::Manifest loaded_manifest,
      serato::crate_references::CrateReferences loaded_references)
      : serato_dir(dir),
        backups(dir, backup::new_session_id()),
        manifest(std::move(loaded_manifest)),
        references(std::move(loaded_references)) {}

  Result<void> apply(const CrateChange& change) {
    const std::filesystem::path relative = std::filesystem::path("Subcrates") / change.file_name;
    const std::filesystem::path target = serato_dir / relative;
    // One look at the target: most crates of a first sync have nothing to back up.
    std::error_code looked;
    const std::filesystem::file_status found = std::filesystem::status(target, looked);
    if (auto reason = unwritable_reason(found, looked)) {
      summary.skipped_crates.push_back({change.file_name, std::move(*reason)});
      return {};
    }
    const bool existed = std::filesystem::is_regular_file(found);
    if (std::filesystem::exists(found)) ORVALE_TRY(backups.copy(relative));
    if (change.kind == CrateChangeKind::removed) {
      if (existed) {
        std::error_code ec;
        std::filesystem::remove(target, ec);
        if (ec) return AppError::from_io(ec);
        ORVALE_TRY(fs::written(target));
      }
      manifest.unregister(change.file_name);
      references.remove_crate(change.file_name);
      ++summary.removed;
      backed_up = true;
      return {};
    }
    ORVALE_TRY(write_crate_safely(target, change.tracks_after));
    manifest.register_crate(change.file_name, change.source_path);
    if (existed) backed_up = true;
    if (change.kind == CrateChangeKind::new_crate) ++summary.created;
    if (change.kind == CrateChangeKind::updated) ++summary.updated;
    if (change.kind == CrateChangeKind::adopted_existing) ++summary.adopted;
    return {};
  }
};

}  // namespace

Result<SyncSummary> apply_sync(const SyncOptions& options, const SyncPlan& plan,
                               const SyncProgress& progress) {
  ORVALE_ASSIGN(auto state, load_state_files(options.serato_library_path));
  return apply_sync(options, plan, progress, std::move(state));
}

Result<SyncSummary> apply_sync(const SyncOptions& options, const SyncPlan& plan,
                               const SyncProgress& progress, StateFiles state) {
  ORVALE_TRY(validate_paths(options));
  const std::filesystem::path serato_dir = options.serato_library_path;
  ORVALE_TRY(fs::create_dir_all(serato_dir / "Subcrates"));
  remove_leftover_temporaries(serato_dir);
  ORVALE_TRY(serato::crate_references::settle_pending_move(serato_dir));
  // Another window on the same library may have saved since the plan read them.
  if (serato::state_file::stamp_of(serato::manifest::manifest_path(serato_dir)) !=
          state.manifest_stamp ||
      serato::state_file::stamp_of(serato::crate_references::references_path(serato_dir)) !=
          state.references_stamp) {
    ORVALE_ASSIGN(state, load_state_files(serato_dir));
  }
  Run run(serato_dir, std::move(state.manifest), std::move(state.references));

  std::vector<const CrateChange*> selected;
  for (const auto& change : plan.changes)
    if (change.kind != CrateChangeKind::unchanged) selected.push_back(&change);
  remove_old_spellings_first(selected);

  for (std::size_t i = 0; i < selected.size(); ++i) {
    const CrateChange& change = *selected[i];
    if (progress) progress(i + 1, selected.size(), progress_message(change), change.file_name);
    ORVALE_TRY(run.apply(change));
  }

  ORVALE_TRY(serato::manifest::save(run.serato_dir, run.manifest));
  ORVALE_TRY(serato::crate_references::save(run.serato_dir, run.references));

  SyncSummary summary = std::move(run.summary);
  if (options.sort_alphabetically) {
    SidebarOutcome sidebar = reorder_crate_sidebar(run.serato_dir);
    summary.crate_order_updated = sidebar.updated;
    summary.crate_order_warning = std::move(sidebar.warning);
  }
  if (run.backed_up) {
    summary.backup_dir =
        text::utf8_lossy(backup::backup_root(run.serato_dir, run.backups.name()).native());
  }
  summary.unchanged = plan.changes.size() - selected.size();
  summary.backup_session_id = run.backups.name();
  return summary;
}

}  // namespace orvale_app_lib::sync::engine
