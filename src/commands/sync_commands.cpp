#include "commands/sync_commands.h"

#include "commands/command.h"
#include "commands/sync_json.h"
#include "fs/drive_flush.h"
#include "library/library_upload.h"
#include "serato/crate_references.h"
#include "sync/engine.h"

namespace orvale_app_lib::commands {

namespace {

sync::engine::SyncOptions options_of(const SyncRequest& request) {
  return {request.music_library_path, request.serato_library_path, request.sort_alphabetically};
}

// Plan, apply with progress events, start the upload, answer: the road shared
// by run_sync and apply_crate_changes.
Result<sync::engine::SyncSummary> plan_and_apply(const shell::AppHandle& app,
                                                 const SyncRequest& request) {
  const sync::engine::SyncOptions options = options_of(request);
  // Each state file is read once per run, by the plan, and handed on with
  // the music folder as the scan held it.
  sync::engine::PlanReadings read;
  ORVALE_ASSIGN(auto plan, sync::engine::plan_sync(options, read));
  const sync::engine::SyncProgress progress = [&app](std::size_t current, std::size_t total,
                                                     const std::string& message,
                                                     const std::string& file_name) {
    app.emit("sync-progress", sync_progress_payload_to_json({current, total, message, file_name}));
  };
  ORVALE_ASSIGN(auto summary, sync::engine::apply_sync(options, plan, progress, std::move(read)));
  start_library_upload(app, std::move(plan), options.music_library_path);
  return summary;
}

}  // namespace

Result<sync::engine::SyncPlan> preview_sync(const SyncRequest& request,
                                            const serato::LockWait& wait) {
  // Read while another program writes, the state files would not yet list
  // the crates it has written, and the preview would call them adopted.
  ORVALE_ASSIGN(const auto lock,
                serato::StateLock::take(request.serato_library_path, serato::LockUse::read, wait));
  return sync::engine::plan_sync(options_of(request));
}

Result<sync::engine::SyncSummary> run_sync(const shell::AppHandle& app, const SyncRequest& request,
                                           const serato::LockWait& wait) {
  // Held from the plan's reading of the state files to their saving, so no
  // other program's reference or move comes in between and is saved over.
  ORVALE_ASSIGN(const auto lock,
                serato::StateLock::take(request.serato_library_path, serato::LockUse::write, wait));
  // The drive may be unplugged as soon as the page reads "done".
  fs::DriveFlush flush;
  // A rename in letter case that a kill left under its hidden middle name is
  // finished first, or the scan would see the folder under that name.
  ORVALE_TRY(serato::crate_references::finish_pending_step(request.serato_library_path,
                                                           request.music_library_path));
  ORVALE_ASSIGN(auto summary, plan_and_apply(app, request));
  ORVALE_TRY(flush.flush());
  return summary;
}

Result<sync::engine::SyncSummary> apply_crate_changes(const shell::AppHandle& app,
                                                      const ApplyCrateChangesRequest& request,
                                                      const serato::LockWait& wait) {
  ORVALE_ASSIGN(const auto lock, serato::StateLock::take(request.sync.serato_library_path,
                                                         serato::LockUse::write, wait));
  fs::DriveFlush flush;
  // The additions are recorded with the moves, so those of moves made survive a later failure.
  ORVALE_TRY(sync::reorganize::apply_reorganization(request.sync.music_library_path,
                                                    request.sync.serato_library_path,
                                                    request.operations, request.references));
  // The moved folders and files: their names in the music folder's tree.
  if (!request.operations.empty()) ORVALE_TRY(fs::rearranged(request.sync.music_library_path));
  auto summary = plan_and_apply(app, request.sync);
  // The moves stay made whatever stops the sync after them.
  const std::size_t total = request.operations.size();
  if (!summary && total > 0) {
    std::string message = summary.error().message;
    if (!message.ends_with('.')) message += '.';
    return AppError(message + sync::reorganize::changes_made(total, total));
  }
  if (!summary) return summary.error();
  ORVALE_TRY(flush.flush());
  return summary;
}

void start_library_upload(const shell::AppHandle& app, sync::engine::SyncPlan plan,
                          const std::string& music_folder) {
  auto state = app.states().get<account::AccountState>();
  if (!state) return;
  std::vector<library::SyncedCrate> crates;
  crates.reserve(plan.changes.size());
  // The plan is done with: its tracks move on rather than being copied.
  for (auto& change : plan.changes)
    crates.push_back({std::move(change.source_path), std::move(change.tracks_after)});
  // The drive is found here, where the sync found it, not on the upload's thread.
  library::start_upload_after_sync(std::move(state), std::move(crates),
                                   serato::crate_file::CratePaths::of_library(music_folder));
}

void add_sync_commands(std::vector<Command>& t) {
  t.push_back({"preview_sync", Runs::serial, nullptr,
               [](const Json& args, const shell::AppHandle&) -> Result<std::string> {
                 ORVALE_ASSIGN(auto request,
                               read_arg(args, "request", "preview_sync", sync_request_from_json));
                 ORVALE_ASSIGN(const auto plan, preview_sync(request));
                 return sync_plan_json_text(plan);
               }});
  t.push_back(
      {"run_sync", Runs::serial, [](const Json& args, const shell::AppHandle& app) -> Result<Json> {
         ORVALE_ASSIGN(auto request, read_arg(args, "request", "run_sync", sync_request_from_json));
         return answer(run_sync(app, request), sync_summary_to_json);
       }});
  t.push_back({"apply_crate_changes", Runs::serial,
               [](const Json& args, const shell::AppHandle& app) -> Result<Json> {
                 ORVALE_ASSIGN(auto request, read_arg(args, "request", "apply_crate_changes",
                                                      apply_crate_changes_request_from_json));
                 return answer(apply_crate_changes(app, request), sync_summary_to_json);
               }});
}

}  // namespace orvale_app_lib::commands
