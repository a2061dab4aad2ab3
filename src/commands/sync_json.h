#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "commands/sync_commands.h"

namespace orvale_app_lib::commands {

// Readers of the sync commands' arguments; they throw json_read::ReadError.
SyncRequest sync_request_from_json(const nlohmann::json& value);
ApplyCrateChangesRequest apply_crate_changes_request_from_json(const nlohmann::json& value);

// The plan's compact JSON text, written straight from the plan: a plan of a
// large library answers tens of megabytes, too much to build as a tree first.
std::string sync_plan_json_text(const sync::engine::SyncPlan& plan);
nlohmann::ordered_json sync_summary_to_json(const sync::engine::SyncSummary& summary);
nlohmann::ordered_json sync_progress_payload_to_json(const SyncProgressPayload& payload);

}  // namespace orvale_app_lib::commands
