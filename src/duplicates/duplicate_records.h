#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvale_app_lib::duplicates {

struct DuplicateTrack {
  std::string path;
  std::string artist;
  std::string title;
  std::optional<std::string> album;
  std::optional<std::uint64_t> duration_secs;
  std::uint64_t file_size = 0;
};

struct DuplicateGroup {
  std::string artist;
  std::string title;
  std::vector<DuplicateTrack> tracks;
};

struct DuplicatesScanResult {
  std::vector<DuplicateGroup> groups;
  std::size_t total_scanned = 0;
  std::size_t untagged_count = 0;
  // Folders that are there but could not be read, whose files were not looked at.
  std::size_t unreadable_folder_count = 0;
};

struct DeleteOutcome {
  std::string path;
  bool deleted = false;
  std::optional<std::string> error;
};

enum class ScanPhase { discovering, reading_tags };

// One progress step of a scan; the command layer turns it into the page's event.
using ScanProgress = std::function<void(ScanPhase phase, std::size_t current, std::size_t total,
                                        std::optional<std::string> file_name)>;

}  // namespace orvale_app_lib::duplicates
