#include <algorithm>

#include "error/cause_text.h"
#include "fs/look_up.h"
#include "media_library/media_library.h"
#include "serato/crate_references.h"
#include "serato/manifest.h"
#include "serato/pending_move.h"
#include "serato/state_file.h"
#include "sync/crate_name_claims.h"
#include "sync/engine.h"
#include "sync/existing_crates.h"
#include "sync/left_step_view.h"

namespace orvale_app_lib::sync::engine {

namespace {

using StringSet = std::unordered_set<std::string_view>;

const std::vector<std::string> kNoReferences;

// The tracks of the crate file of that name; none when it holds no crate.
Result<std::vector<std::string>> existing_tracks(ExistingCrates& crates,
                                                 const std::string& file_name) {
  ORVALE_ASSIGN(const auto found, crates.find(file_name));
  if (!found.read) return std::vector<std::string>();
  return crates.tracks();
}

// The crate's tracks move into the change.
Result<CrateChange> plan_change(serato::itch_library::PlannedCrate& crate,
                                const serato::manifest::Manifest& manifest,
                                const serato::crate_references::CrateReferences& references,
                                const serato::crate_file::CratePaths& paths,
                                ExistingCrates& crates) {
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
  ORVALE_ASSIGN(const auto found, crates.find(crate.file_name));
  // Most crates of a sync are as this program wrote them: the very bytes it
  // would write now hold the very tracks, which add, remove and reorder nothing.
  const bool as_written = found.read && crates.hold_exactly(change.tracks_after);
  if (as_written) {
    change.tracks_before = change.tracks_after;
  } else if (found.read) {
    change.tracks_before = crates.tracks();
  }

  if (!as_written && change.tracks_before != change.tracks_after) {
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
    change.kind =
        found.regular_file ? CrateChangeKind::adopted_existing : CrateChangeKind::new_crate;
  }
  return change;
}

// A crate left as its file holds it: its folder could not be read, so what it
// should hold is not known.
Result<CrateChange> kept_change(const std::string& file_name, std::vector<std::string> source_path,
                                ExistingCrates& crates) {
  CrateChange change;
  change.kind = CrateChangeKind::unchanged;
  change.file_name = file_name;
  change.source_path = std::move(source_path);
  ORVALE_ASSIGN(change.tracks_before, existing_tracks(crates, file_name));
  change.tracks_after = change.tracks_before;
  return change;
}

bool holds_unreadable_folder(const media_library::MediaLibrary& node) {
  return std::any_of(node.children.begin(), node.children.end(),
                     [](const media_library::MediaLibrary& child) {
                       return child.read_error != 0 || holds_unreadable_folder(child);
                     });
}

// The crates below the unreadable folders, by the start of their file names.
class KeptSubtrees {
 public:
  void add(const std::string& file_name) {
    prefixes_.push_back(file_name.substr(0, file_name.size() - kSuffix.size()) + "%%");
  }
  bool holds(const std::string& file_name) const {
    return std::any_of(prefixes_.begin(), prefixes_.end(),
                       [&](const std::string& prefix) { return file_name.starts_with(prefix); });
  }

 private:
  static constexpr std::string_view kSuffix = ".crate";
  std::vector<std::string> prefixes_;
};

// The music folder, held from its scan to the run's end.
Result<void> hold_music_folder(const std::string& path, PlanReadings& read) {
  auto opened = fs::OpenFolder::open(path);
  if (!opened)
    return AppError("Não foi possível ler a pasta das músicas: " + opened.error().message);
  read.music_folder = std::move(opened).value();
  return {};
}

}  // namespace

std::string folder_text(const std::string& music_folder, const std::vector<std::string>& segments) {
  std::string text = music_folder;
  for (const auto& segment : segments) {
    if (!text.empty() && text.back() != '/') text.push_back('/');
    text += segment;
  }
  return text;
}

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
  PlanReadings read;
  return plan_sync(options, read);
}

Result<SyncPlan> plan_sync(const SyncOptions& options, PlanReadings& read) {
  ORVALE_TRY(validate_paths(options));
  // A rename in letter case that a kill left under its hidden middle name is
  // finished by the commands that write; the plan, which writes nothing,
  // shows it finished.
  ORVALE_ASSIGN(const auto left, serato::crate_references::left_step(options.serato_library_path,
                                                                     options.music_library_path));
  ORVALE_TRY(hold_music_folder(options.music_library_path, read));
  const fs::OpenFolder& music = *read.music_folder;
  // Serato's folder often lies inside the music folder; its crates, state
  // and backups are no music.
  media_library::MediaLibrary tree =
      media_library::scan(music, options.sort_alphabetically, options.serato_library_path);
  // Not told from music, the Serato folder would be synced as music.
  if (tree.leave_out_error) {
    return AppError("Não foi possível ler a pasta do Serato '" + options.serato_library_path +
                    "': " + errno_text(tree.leave_out_error) + ".");
  }
  if (left) show_finished(tree, options.music_library_path, options.sort_alphabetically, *left);
  if (tree.read_error) {
    return AppError("Não foi possível ler a pasta das músicas: " + errno_text(tree.read_error));
  }
  const std::size_t total_tracks = tree.total_number_of_tracks();
  // The tracks of a folder that could not be read are not known to be none.
  if (total_tracks == 0 && !holds_unreadable_folder(tree))
    return AppError("Unable to find any supported files in your media library directory.");

  ORVALE_ASSIGN(read.state, load_state_files(options.serato_library_path));
  if (left && left->references) {
    read.state.references = *left->references;
    read.state.as_on_disk = false;
  }
  const auto& manifest = read.state.manifest;
  const auto& references = read.state.references;

  SyncPlan plan;
  plan.total_tracks_scanned = total_tracks;
  plan.total_directories_scanned = tree.total_number_of_directories();
  plan.root_level_track_count = tree.tracks.size();

  // The tracks move from the tree through the crates into the changes.
  std::vector<serato::itch_library::PlannedCrate> crates;
  serato::itch_library::collect(std::move(tree), {}, crates);
  ORVALE_ASSIGN(
      ExistingCrates existing,
      ExistingCrates::open(std::filesystem::path(options.serato_library_path) / "Subcrates"));
  const auto paths = serato::crate_file::CratePaths::of_library(options.music_library_path);
  // Read after the scan, the mount table names the drive that the scan
  // listed only while the path still leads to the folder it listed: a drive
  // gone from the table would give every track its absolute path.
  ORVALE_TRY(music.still_on_its_drive(kMusicFolderName, kSyncWork));

  plan.changes.reserve(crates.size() + manifest.managed_crates.size());
  StringSet planned_names;
  KeptSubtrees kept;
  CrateNameClaims claims;
  for (auto& crate : crates) {
    planned_names.insert(crate.file_name);
    if (auto refusal = claims.refusal(crate, options.music_library_path)) {
      plan.skipped_crates.push_back({crate.file_name, std::move(*refusal)});
      continue;
    }
    if (crate.read_error) {
      plan.unreadable_folders.push_back(
          {folder_text(options.music_library_path, crate.segments), errno_text(crate.read_error)});
      kept.add(crate.file_name);
      ORVALE_ASSIGN(auto change, kept_change(crate.file_name, crate.segments, existing));
      plan.changes.push_back(std::move(change));
      continue;
    }
    ORVALE_ASSIGN(auto change, plan_change(crate, manifest, references, paths, existing));
    plan.changes.push_back(std::move(change));
  }
  for (const auto& [file_name, entry] : manifest.managed_crates) {
    if (planned_names.contains(file_name)) continue;
    // A key that could reach outside Subcrates was never written here: its
    // entry stays as it is and no file of its name is read, backed up or deleted.
    if (!serato::state_file::is_plain_file_name(file_name)) continue;
    // Below a folder that could not be read: whether its folder is still
    // there is not known.
    if (kept.holds(file_name)) {
      ORVALE_ASSIGN(auto change, kept_change(file_name, entry.source_path, existing));
      plan.changes.push_back(std::move(change));
      continue;
    }
    CrateChange change;
    change.kind = CrateChangeKind::removed;
    change.file_name = file_name;
    change.source_path = entry.source_path;
    ORVALE_ASSIGN(change.tracks_before, existing_tracks(existing, file_name));
    plan.changes.push_back(std::move(change));
  }
  std::stable_sort(
      plan.changes.begin(), plan.changes.end(),
      [](const CrateChange& a, const CrateChange& b) { return a.file_name < b.file_name; });
  std::stable_sort(
      plan.unreadable_folders.begin(), plan.unreadable_folders.end(),
      [](const UnreadableFolder& a, const UnreadableFolder& b) { return a.path < b.path; });
  return plan;
}

}  // namespace orvale_app_lib::sync::engine
