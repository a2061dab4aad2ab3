/*
 * Keeps listener ids per event name under one lock; ids come from a single counter starting at 1,
 * so no two listens, of any event, share one.
 */
#include "shell/event_hub.h"

#include <algorithm>

namespace orvale_app_lib::shell {

std::uint64_t EventHub::listen(const std::string& event) {
  std::lock_guard lock(mu_);
  auto id = next_id_++;
  listeners_[event].push_back(id);
  return id;
}

void EventHub::unlisten(const std::string& event, std::uint64_t id) {
  std::lock_guard lock(mu_);
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  std::erase(it->second, id);
  // An event left with no ids is dropped from the map.
  if (it->second.empty()) listeners_.erase(it);
}

std::vector<std::uint64_t> EventHub::listeners(const std::string& event) const {
  std::lock_guard lock(mu_);
  auto it = listeners_.find(event);
  return it == listeners_.end() ? std::vector<std::uint64_t>{} : it->second;
}

}  // namespace orvale_app_lib::shell
