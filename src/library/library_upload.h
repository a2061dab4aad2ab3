#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "account/account_state.h"
#include "error/result.h"
#include "serato/crate_paths.h"

namespace orvale_app_lib::library {

// The tracks one synced crate lists, with the folders from the music folder
// down to the crate's folder.
struct SyncedCrate {
  std::vector<std::string> source_path;
  std::vector<std::string> tracks;
};

inline constexpr std::chrono::milliseconds kUploadTimeout{30'000};

// Sends every track of every crate, in order and once per crate that lists
// it, in one PUT /library/tracks; `paths` leads each listed track to its file.
Result<void> push_after_sync(account::AccountState& state, const std::vector<SyncedCrate>& crates,
                             const serato::crate_file::CratePaths& paths,
                             std::chrono::milliseconds timeout = kUploadTimeout);

// The best-effort upload after a sync: a detached task that owns its inputs
// and reports a failure only on standard error.
void start_upload_after_sync(std::shared_ptr<account::AccountState> state,
                             std::vector<SyncedCrate> crates, serato::crate_file::CratePaths paths);

// The standard-error line of a failed upload, line feed included.
std::string upload_failure_line(const AppError& error);

}  // namespace orvale_app_lib::library
