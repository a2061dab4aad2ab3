#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "duplicates/duplicate_records.h"
#include "error/result.h"
#include "shell/app_handle.h"

namespace orvale_app_lib::commands {

// The record of the event "duplicates-scan-progress".
struct DuplicatesProgressPayload {
  duplicates::ScanPhase phase = duplicates::ScanPhase::discovering;
  std::size_t current = 0;
  std::size_t total = 0;
  std::optional<std::string> file_name;
};

const char* scan_phase_name(duplicates::ScanPhase phase);
nlohmann::ordered_json duplicates_progress_payload_to_json(const DuplicatesProgressPayload& p);
nlohmann::ordered_json duplicate_track_to_json(const duplicates::DuplicateTrack& t);
nlohmann::ordered_json duplicate_group_to_json(const duplicates::DuplicateGroup& g);
nlohmann::ordered_json duplicates_scan_result_to_json(const duplicates::DuplicatesScanResult& r);
nlohmann::ordered_json delete_outcome_to_json(const duplicates::DeleteOutcome& o);
nlohmann::ordered_json delete_outcomes_to_json(const std::vector<duplicates::DeleteOutcome>& list);

// Fails only when `folder_path` is not an existing folder.
Result<duplicates::DuplicatesScanResult> scan_duplicates(const shell::AppHandle& app,
                                                         const std::string& folder_path);
// Never fails as a whole: each path's failure stays in its own outcome.
std::vector<duplicates::DeleteOutcome> delete_duplicate_tracks(
    const std::vector<std::string>& paths);

}  // namespace orvale_app_lib::commands
