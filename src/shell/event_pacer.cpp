/*
 * Queues events for the page and lets a progress report replace the one queued just before it when
 * both are the same kind for the same listeners; add tells the caller when to schedule a take.
 */
#include "shell/event_pacer.h"

#include <utility>

namespace orvale_app_lib::shell {

std::optional<std::string> progress_kind(const std::string& event,
                                         const nlohmann::ordered_json& payload) {
  if (event == "sync-progress") return std::string();
  if (event == "duplicates-scan-progress") {
    // A new phase is news of its own; within one, only the count moves on.
    auto phase = payload.find("phase");
    if (phase != payload.end() && phase->is_string()) return phase->get<std::string>();
  }
  return std::nullopt;
}

namespace {

bool stands_for(const PendingEvent& earlier, const PendingEvent& later) {
  if (earlier.name != later.name || earlier.ids != later.ids) return false;
  auto kind = progress_kind(later.name, later.payload);
  // Both must have a kind and the kinds must agree; an event with no kind is never merged.
  return kind && kind == progress_kind(earlier.name, earlier.payload);
}

}  // namespace

bool EventPacer::add(PendingEvent event) {
  std::lock_guard lock(mu_);
  if (!waiting_.empty() && stands_for(waiting_.back(), event))
    waiting_.back().payload = std::move(event.payload);
  else
    waiting_.push_back(std::move(event));
  // Only the first add since the last take answers true, so one delivery is arranged per batch.
  if (due_) return false;
  due_ = true;
  return true;
}

std::vector<PendingEvent> EventPacer::take() {
  std::lock_guard lock(mu_);
  due_ = false;
  return std::exchange(waiting_, {});
}

}  // namespace orvale_app_lib::shell
