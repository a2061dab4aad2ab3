#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvale_app_lib::sync::engine {

// The three values of a sync request, as the planner takes them.
struct SyncOptions {
  std::string music_library_path;
  std::string serato_library_path;
  bool sort_alphabetically = false;
};

enum class CrateChangeKind { new_crate, updated, unchanged, removed, adopted_existing };

// "new", "updated", "unchanged", "removed" or "adopted_existing".
const char* kind_name(CrateChangeKind kind);

// The planned change of one crate file.
struct CrateChange {
  CrateChangeKind kind = CrateChangeKind::new_crate;
  std::string file_name;
  std::vector<std::string> source_path;
  std::vector<std::string> tracks_before;
  std::vector<std::string> tracks_after;
  std::vector<std::string> added_tracks;
  std::vector<std::string> removed_tracks;
  bool order_changed = false;
  std::vector<std::string> extra_tracks;

  bool operator==(const CrateChange&) const = default;
};

// A folder of the music folder that is there but could not be read: its crate
// and those below it are left as they are.
struct UnreadableFolder {
  std::string path;
  std::string reason;

  bool operator==(const UnreadableFolder&) const = default;
};

// A change the run could not carry out on this crate file, and why; the other
// crates are synced all the same.
struct SkippedCrate {
  std::string file_name;
  std::string reason;

  bool operator==(const SkippedCrate&) const = default;
};

struct SyncPlan {
  std::vector<CrateChange> changes;  // sorted by file_name, byte order
  std::size_t total_tracks_scanned = 0;
  std::size_t total_directories_scanned = 0;
  std::size_t root_level_track_count = 0;
  std::vector<UnreadableFolder> unreadable_folders;  // sorted by path
  // Crates planned with a file that an earlier folder's crate takes.
  std::vector<SkippedCrate> skipped_crates;
};

}  // namespace orvale_app_lib::sync::engine
