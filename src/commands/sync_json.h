#pragma once

#include <nlohmann/json.hpp>

#include "commands/sync_commands.h"

namespace orvale_app_lib::commands {

// Readers of the sync commands' arguments; they throw json_read::ReadError.
SyncRequest sync_request_from_json(const nlohmann::json& value);
ApplyCrateChangesRequest apply_crate_changes_request_from_json(const nlohmann::json& value);

nlohmann::ordered_json crate_change_to_json(const sync::engine::CrateChange& change);
nlohmann::ordered_json sync_plan_to_json(const sync::engine::SyncPlan& plan);
nlohmann::ordered_json sync_summary_to_json(const sync::engine::SyncSummary& summary);
nlohmann::ordered_json sync_progress_payload_to_json(const SyncProgressPayload& payload);

}  // namespace orvale_app_lib::commands
