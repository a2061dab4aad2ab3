#include <algorithm>

#include "media_library/media_library.h"
#include "serato/crate_references.h"
#include "serato/manifest.h"
#include "serato/state_file.h"
#include "sync/engine.h"

namespace orvale_app_lib::sync::engine {

namespace {

using StringSet = std::unordered_set<std::string_view>;

const std::vector<std::string> kNoReferences;

std::vector<std::string> existing_tracks(const std::filesystem::path& subcrates,
                                         const std::string& file_name) {
  auto crate = read_existing_crate(subcrates, file_name);
  if (!crate) return {};
  return std::move(crate->tracks);
}

// The crate's tracks move into the change.
CrateChange plan_change(serato::itch_library::PlannedCrate& crate,
                        const serato::manifest::Manifest& manifest,
                        const serato::crate_references::CrateReferences& references,
                        const serato::crate_file::CratePaths& paths,
                        const std::filesystem::path& subcrates) {
  const auto listed = references.references.find(crate.file_name);
  PlannedTracks planned = diff_planned_crate(
      std::move(crate.tracks),
      listed == references.references.end() ? kNoReferences : listed->second, paths);

  CrateChange change;
  change.file_name = crate.file_name;
  change.source_path = crate.segments;
  change.tracks_after = std::move(planned.folder_tracks);
  change.tracks_after.insert(change.tracks_after.end(), planned.extra_tracks.begin(),
                             planned.extra_tracks.end());
  change.extra_tracks = std::move(planned.extra_tracks);
  change.tracks_before = existing_tracks(subcrates, crate.file_name);

  // Most crates of a sync are as they were: equal lists add, remove and reorder nothing.
  if (change.tracks_before != change.tracks_after) {
    const StringSet before(change.tracks_before.begin(), change.tracks_before.end());
    change.added_tracks = diff_tracks(change.tracks_after, before);
    if (!change.tracks_before.empty()) {
      const StringSet after(change.tracks_after.begin(), change.tracks_after.end());
      change.removed_tracks = diff_tracks(change.tracks_before, after);
    }
    change.order_changed = change.added_tracks.empty() && change.removed_tracks.empty();
  }

  if (manifest.managed_crates.contains(crate.file_name)) {
    const bool differs =
        !change.added_tracks.empty() || !change.removed_tracks.empty() || change.order_changed;
    change.kind = differs ? CrateChangeKind::updated : CrateChangeKind::unchanged;
  } else {
    std::error_code ec;
    change.kind = std::filesystem::is_regular_file(subcrates / crate.file_name, ec)
                      ? CrateChangeKind::adopted_existing
                      : CrateChangeKind::new_crate;
  }
  return change;
}

}  // namespace

Result<StateFiles> load_state_files(const std::filesystem::path& serato_dir) {
  StateFiles state;
  // Stamped before reading: a change made meanwhile shows as a changed stamp.
  state.manifest_stamp = serato::state_file::stamp_of(serato::manifest::manifest_path(serato_dir));
  state.references_stamp =
      serato::state_file::stamp_of(serato::crate_references::references_path(serato_dir));
  ORVALE_ASSIGN(state.manifest, serato::manifest::load(serato_dir));
  ORVALE_ASSIGN(state.references, serato::crate_references::load(serato_dir));
  return state;
}

Result<SyncPlan> plan_sync(const SyncOptions& options) {
  StateFiles state;
  return plan_sync(options, state);
}

Result<SyncPlan> plan_sync(const SyncOptions& options, StateFiles& state) {
  ORVALE_TRY(validate_paths(options));
  // A rename in letter case that a kill left under its hidden middle name is
  // taken on first, or the scan would see the folder under that name.
  ORVALE_TRY(serato::crate_references::finish_pending_step(options.serato_library_path,
                                                           options.music_library_path));
  // Serato's folder often lies inside the music folder; its crates, state
  // and backups are no music.
  media_library::MediaLibrary tree = media_library::scan(
      options.music_library_path, options.sort_alphabetically, options.serato_library_path);
  const std::size_t total_tracks = tree.total_number_of_tracks();
  if (total_tracks == 0)
    return AppError("Unable to find any supported files in your media library directory.");

  ORVALE_ASSIGN(state, load_state_files(options.serato_library_path));
  const auto& manifest = state.manifest;
  const auto& references = state.references;

  SyncPlan plan;
  plan.total_tracks_scanned = total_tracks;
  plan.total_directories_scanned = tree.total_number_of_directories();
  plan.root_level_track_count = tree.tracks.size();

  // The tracks move from the tree through the crates into the changes.
  std::vector<serato::itch_library::PlannedCrate> crates;
  serato::itch_library::collect(std::move(tree), {}, crates);
  const std::filesystem::path subcrates =
      std::filesystem::path(options.serato_library_path) / "Subcrates";
  const auto paths = serato::crate_file::CratePaths::of_library(options.music_library_path);

  plan.changes.reserve(crates.size() + manifest.managed_crates.size());
  StringSet planned_names;
  for (auto& crate : crates) {
    planned_names.insert(crate.file_name);
    plan.changes.push_back(plan_change(crate, manifest, references, paths, subcrates));
  }
  for (const auto& [file_name, entry] : manifest.managed_crates) {
    if (planned_names.contains(file_name)) continue;
    // A key that could reach outside Subcrates was never written here: its
    // entry stays as it is and no file of its name is read, backed up or deleted.
    if (!serato::state_file::is_plain_file_name(file_name)) continue;
    CrateChange change;
    change.kind = CrateChangeKind::removed;
    change.file_name = file_name;
    change.source_path = entry.source_path;
    change.tracks_before = existing_tracks(subcrates, file_name);
    plan.changes.push_back(std::move(change));
  }
  std::stable_sort(
      plan.changes.begin(), plan.changes.end(),
      [](const CrateChange& a, const CrateChange& b) { return a.file_name < b.file_name; });
  return plan;
}

}  // namespace orvale_app_lib::sync::engine
