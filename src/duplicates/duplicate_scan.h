#pragma once

#include <string>

#include "duplicates/duplicate_records.h"

namespace orvale_app_lib::duplicates {

// Walks the folder, reads every audio file's tags and groups the files that
// share normalised artist and title. Nothing inside a scan fails.
DuplicatesScanResult scan_for_duplicates(const std::string& folder, const ScanProgress& progress);

}  // namespace orvale_app_lib::duplicates
