#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "error/result.h"
#include "serato/state_lock.h"
#include "shell/app_handle.h"
#include "sync/reorganize.h"
#include "sync/sync_plan.h"
#include "sync/sync_summary.h"

namespace orvale_app_lib::commands {

// The argument `request` of preview_sync and run_sync.
struct SyncRequest {
  std::string music_library_path;
  std::string serato_library_path;
  bool sort_alphabetically = false;
};

using sync::reorganize::CrateReferenceAddition;

// The argument `request` of apply_crate_changes: the sync keys at its top level.
struct ApplyCrateChangesRequest {
  SyncRequest sync;
  std::vector<sync::reorganize::CrateFileOperation> operations;
  std::vector<CrateReferenceAddition> references;
};

// The record of the event "sync-progress".
struct SyncProgressPayload {
  std::size_t current = 0;
  std::size_t total = 0;
  std::string message;
  std::optional<std::string> file_name;
};

// Each holds the Serato folder (serato::StateLock) from its first read of the
// state files to its last write, waiting for another program's hold as `wait` says.
Result<sync::engine::SyncPlan> preview_sync(const SyncRequest& request,
                                            const serato::LockWait& wait = {});
Result<sync::engine::SyncSummary> run_sync(const shell::AppHandle& app, const SyncRequest& request,
                                           const serato::LockWait& wait = {});
Result<sync::engine::SyncSummary> apply_crate_changes(const shell::AppHandle& app,
                                                      const ApplyCrateChangesRequest& request,
                                                      const serato::LockWait& wait = {});

// Starts the detached upload of the plan's synced tracks once a sync has been
// applied; its outcome never reaches the command's answer.
void start_library_upload(const shell::AppHandle& app, sync::engine::SyncPlan plan,
                          const std::string& music_folder);

}  // namespace orvale_app_lib::commands
