#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sync/sync_plan.h"

namespace orvale_app_lib::sync::engine {

// What one applied sync did.
struct SyncSummary {
  std::size_t created = 0;
  std::size_t updated = 0;
  std::size_t removed = 0;
  std::size_t adopted = 0;
  std::size_t unchanged = 0;
  std::string backup_session_id;
  std::optional<std::string> backup_dir;
  bool crate_order_updated = false;
  std::optional<std::string> crate_order_warning;
  std::vector<SkippedCrate> skipped_crates;
  // The plan's folders that could not be read, whose crates were left as they were.
  std::vector<UnreadableFolder> unreadable_folders;
};

// Called before each applied change with (current, total, message, crate file name).
using SyncProgress = std::function<void(std::size_t current, std::size_t total,
                                        const std::string& message, const std::string& file_name)>;

}  // namespace orvale_app_lib::sync::engine
