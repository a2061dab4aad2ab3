#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "duplicates/unicode_text.h"
#include "fs/drive_flush.h"
#include "fs/file_io.h"
#include "fs/look_up.h"
#include "fs/temporary_file.h"
#include "serato/crate_references.h"
#include "serato/manifest.h"
#include "sync/backup.h"
#include "sync/engine.h"
#include "sync/sync_control.h"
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

// FAT32, exFAT and NTFS keep at most this many UTF-16 units in a name.
constexpr std::size_t kMostNameUnits = 255;

// What FAT32, exFAT and NTFS (as Windows writes it) hold in no name.
bool has_character_windows_forbids(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           std::string_view("\"*:<>?\\|").find(c) != std::string_view::npos;
  });
}

// Why the drive takes no crate file of this name, from the error met at it.
std::string refused_name_reason(int error, const std::string& name) {
  if (error == ENAMETOOLONG || serato::crate_file::utf16_len(name) > kMostNameUnits)
    return "O nome do arquivo da playlist é longo demais para o sistema de arquivos.";
  if (error == EINVAL || error == EILSEQ || has_character_windows_forbids(name))
    return "O nome do arquivo da playlist tem caracteres que o sistema de arquivos da unidade não "
           "aceita.";
  return "O sistema de arquivos da unidade recusou o nome do arquivo da playlist.";
}

// The page that asked is closing with the program: no one reads these.
constexpr const char* kClosingBeforeStart =
    "A sincronização não começou porque o programa está sendo fechado.";
constexpr const char* kStoppedByClose =
    "A sincronização parou porque o programa foi fechado; as playlists gravadas até aqui ficaram "
    "registradas.";

constexpr const char* kNotACrateFile =
    "Já existe em Subcrates algo com esse nome que não é um arquivo de playlist.";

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

// The run's state between the first and the last change. Everything it
// writes goes through the Serato folder it opened at its start, never by a
// path that a lost drive would turn to the disk beneath.
struct Run {
  fs::OpenFolder serato_folder;
  fs::OpenFolder subcrates;
  backup::Session backups;
  serato::manifest::Manifest manifest;
  serato::crate_references::CrateReferences references;
  SyncSummary summary;
  bool backed_up = false;
  // Whether either record changed since it was read.
  bool records_changed = false;

  Run(fs::OpenFolder opened_serato, fs::OpenFolder opened_subcrates,
      serato::manifest::Manifest loaded_manifest,
      serato::crate_references::CrateReferences loaded_references)
      : serato_folder(std::move(opened_serato)),
        subcrates(std::move(opened_subcrates)),
        backups(serato_folder, backup::new_session_id()),
        manifest(std::move(loaded_manifest)),
        references(std::move(loaded_references)) {}

  // The path of the Serato folder leads elsewhere than the folder the run
  // opened: its drive was pulled or unmounted while the run wrote to it.
  Result<void> still_on_its_drive() const {
    return serato_folder.still_on_its_drive(kSeratoFolderName, kSyncWork);
  }

  // One crate's name or place must not stop the sync of all the others.
  void skip(const CrateChange& change, std::string reason) {
    summary.skipped_crates.push_back({change.file_name, std::move(reason)});
  }

  Result<void> apply(const CrateChange& change) {
    ORVALE_TRY(still_on_its_drive());
    const std::string& name = change.file_name;
    // One look at the target: most crates of a first sync have nothing to back up.
    const fs::LookUp found = fs::look_up_at(subcrates.fd(), name);
    if (found.failed()) {
      if (refuses_name(found.error())) {
        skip(change, refused_name_reason(found.error(), name));
        return {};
      }
      return found.cause();
    }
    const bool existed = !found.absent();
    // A link that leads nowhere is no crate file either.
    if (existed && !found.is(fs::Kind::file)) {
      skip(change, kNotACrateFile);
      return {};
    }
    if (existed) ORVALE_TRY(backups.copy(std::filesystem::path("Subcrates") / name));
    if (change.kind == CrateChangeKind::removed) {
      if (existed) {
        ORVALE_TRY(subcrates.remove(name));
        ORVALE_TRY(fs::written(subcrates.path() / name));
      }
      manifest.unregister(change.file_name);
      references.remove_crate(change.file_name);
      records_changed = true;
      ++summary.removed;
      backed_up = true;
      return {};
    }
    ORVALE_ASSIGN(const CrateWrite written, write_crate_in(subcrates, name, change.tracks_after));
    if (existed) backed_up = true;
    if (written.refused_name != 0) {
      skip(change, refused_name_reason(written.refused_name, name));
      return {};
    }
    manifest.register_crate(change.file_name, change.source_path);
    records_changed = true;
    if (change.kind == CrateChangeKind::new_crate) ++summary.created;
    if (change.kind == CrateChangeKind::updated) ++summary.updated;
    if (change.kind == CrateChangeKind::adopted_existing) ++summary.adopted;
    return {};
  }
};

}  // namespace

Result<SyncSummary> apply_sync(const SyncOptions& options, const SyncPlan& plan,
                               const SyncProgress& progress) {
  PlanReadings read;
  ORVALE_ASSIGN(read.state, load_state_files(options.serato_library_path));
  return apply_sync(options, plan, progress, std::move(read));
}

Result<SyncSummary> apply_sync(const SyncOptions& options, const SyncPlan& plan,
                               const SyncProgress& progress, PlanReadings read) {
  // A closing program waits for this run to stop at a crate and record what it wrote.
  const auto running = SyncControl::process().begin();
  if (!running) return AppError(kClosingBeforeStart);
  ORVALE_TRY(validate_paths(options));
  // A music folder whose drive went since the scan plans crates emptied or
  // removed for folders that are still on that drive.
  if (read.music_folder)
    ORVALE_TRY(read.music_folder->still_on_its_drive(kMusicFolderName, kSyncWork));
  StateFiles& state = read.state;
  const std::filesystem::path serato_dir = options.serato_library_path;
  ORVALE_ASSIGN(fs::OpenFolder serato_folder, fs::OpenFolder::open(serato_dir));
  ORVALE_ASSIGN(fs::OpenFolder subcrates, serato_folder.make_and_open("Subcrates"));
  remove_leftover_temporaries(serato_dir);
  ORVALE_TRY(serato::crate_references::settle_pending_move(serato_dir));
  // Another window on the same library may have saved since the plan read them.
  if (serato::state_file::stamp_of(serato::manifest::manifest_path(serato_dir)) !=
          state.manifest_stamp ||
      serato::state_file::stamp_of(serato::crate_references::references_path(serato_dir)) !=
          state.references_stamp) {
    ORVALE_ASSIGN(state, load_state_files(serato_dir));
  }
  // Records that are as their files hold them, with no crate changed, are
  // not serialized again only to be found equal.
  const bool records_as_on_disk =
      state.as_on_disk && state.manifest_stamp.exists && state.references_stamp.exists;
  Run run(std::move(serato_folder), std::move(subcrates), std::move(state.manifest),
          std::move(state.references));
  run.summary.skipped_crates = plan.skipped_crates;

  std::vector<const CrateChange*> selected;
  for (const auto& change : plan.changes)
    if (change.kind != CrateChangeKind::unchanged) selected.push_back(&change);
  remove_old_spellings_first(selected);

  bool stopped = false;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (SyncControl::process().stop_requested()) {
      stopped = true;
      break;
    }
    const CrateChange& change = *selected[i];
    if (progress) progress(i + 1, selected.size(), progress_message(change), change.file_name);
    ORVALE_TRY(run.apply(change));
  }

  ORVALE_TRY(run.still_on_its_drive());
  if (run.records_changed || !records_as_on_disk) {
    ORVALE_TRY(serato::manifest::save(run.serato_folder, run.manifest));
    ORVALE_TRY(serato::crate_references::save(run.serato_folder, run.references));
  }
  if (stopped) return AppError(kStoppedByClose);

  SyncSummary summary = std::move(run.summary);
  if (options.sort_alphabetically) {
    SidebarOutcome sidebar = reorder_crate_sidebar(run.serato_folder);
    summary.crate_order_updated = sidebar.updated;
    summary.crate_order_warning = std::move(sidebar.warning);
  }
  // Lost after the last write, the drive got everything, but whether it keeps
  // it is not for this run to say.
  ORVALE_TRY(run.still_on_its_drive());
  if (run.backed_up) {
    summary.backup_dir =
        text::utf8_lossy(backup::backup_root(serato_dir, run.backups.name()).native());
  }
  summary.unchanged = plan.changes.size() - selected.size();
  summary.unreadable_folders = plan.unreadable_folders;
  summary.backup_session_id = run.backups.name();
  return summary;
}

}  // namespace orvale_app_lib::sync::engine
