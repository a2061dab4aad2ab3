#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "error/result.h"
#include "fs/open_folder.h"
#include "fs/refused_name.h"
#include "serato/crate_file.h"
#include "serato/crate_paths.h"
#include "serato/crate_references.h"
#include "serato/itch_library.h"
#include "serato/manifest.h"
#include "serato/state_file.h"
#include "sync/sync_plan.h"
#include "sync/sync_summary.h"

namespace orvale_app_lib::sync::engine {

// The two state files as one run read them, each with its stamp of that moment.
struct StateFiles {
  serato::manifest::Manifest manifest;
  serato::crate_references::CrateReferences references;
  serato::state_file::Stamp manifest_stamp;
  serato::state_file::Stamp references_stamp;
  // Both records hold what their files held when read: a run that changes
  // no crate has nothing to save in them.
  bool as_on_disk = true;
};
Result<StateFiles> load_state_files(const std::filesystem::path& serato_dir);

// What one run's plan read, handed on to its apply step.
struct PlanReadings {
  StateFiles state;
  // The music folder as the scan held it; nothing before a plan is made.
  std::optional<fs::OpenFolder> music_folder;
};

// Plans one change per planned crate and per managed crate no longer planned.
Result<SyncPlan> plan_sync(const SyncOptions& options);
// The same, keeping what it read for the apply step of the same run.
Result<SyncPlan> plan_sync(const SyncOptions& options, PlanReadings& read);
// The path of the music folder's folder of those segments, as messages name it.
std::string folder_text(const std::string& music_folder, const std::vector<std::string>& segments);
// The music folder, then the Serato folder, must each be a folder.
Result<void> validate_paths(const SyncOptions& options);
// How the lost-drive error of a held folder names the folder and the run
// (OpenFolder::still_on_its_drive).
inline constexpr std::string_view kMusicFolderName = "A pasta das músicas";
inline constexpr std::string_view kSeratoFolderName = "A pasta do Serato";
inline constexpr std::string_view kSyncWork = "a sincronização";

// One planned crate's tracks in crate-file form.
struct PlannedTracks {
  std::vector<std::string> folder_tracks;
  // The crate's references that are not among its folder tracks, in reference order.
  std::vector<std::string> extra_tracks;
};
// Takes the folder's tracks and turns each into its crate form in place.
PlannedTracks diff_planned_crate(std::vector<std::string> folder_tracks,
                                 const std::vector<std::string>& references,
                                 const serato::crate_file::CratePaths& paths);
// The entries of `list` that `others` lacks, in list order, repeats kept.
std::vector<std::string> diff_tracks(const std::vector<std::string>& list,
                                     const std::unordered_set<std::string_view>& others);

// Carries the plan out: backups, safe crate writes, removals, state files, sidebar.
Result<SyncSummary> apply_sync(const SyncOptions& options, const SyncPlan& plan,
                               const SyncProgress& progress);
// The same with what the plan read: nothing is written once the music folder
// the scan held is no longer where its path leads, and the state files are
// read again only when either changed on disk since.
Result<SyncSummary> apply_sync(const SyncOptions& options, const SyncPlan& plan,
                               const SyncProgress& progress, PlanReadings read);
// Writes the crate beside the target, reads it back, and renames it into place.
Result<void> write_crate_safely(const std::filesystem::path& target,
                                const std::vector<std::string>& tracks);
// How one crate write ended: written, or refused by the drive for its name
// alone (the error), with nothing left of it; such a refusal stops no other crate.
struct CrateWrite {
  int refused_name = 0;
};
// The same as write_crate_safely for the file of that name inside the folder held open.
Result<CrateWrite> write_crate_in(const fs::OpenFolder& folder, const std::string& name,
                                  const std::vector<std::string>& tracks);
// Whether an error met at a name is the drive's refusal of that name.
using fs::refuses_name;

struct SidebarOutcome {
  bool updated = false;
  std::optional<std::string> warning;
};
// Puts neworder.pref of the Serato folder held open in alphabetical order; a
// failure only becomes the warning.
SidebarOutcome reorder_crate_sidebar(const fs::OpenFolder& serato);

}  // namespace orvale_app_lib::sync::engine
