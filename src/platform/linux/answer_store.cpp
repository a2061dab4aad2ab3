/*
 * Hands out each kept answer once: take moves its text out and erases the entry, so asking again
 * for that number finds nothing.
 */
#include "platform/linux/answer_store.h"

namespace orvale_app_lib::platform {

std::optional<std::string> AnswerStore::take(std::uint64_t id) {
  auto it = kept_.find(id);
  if (it == kept_.end()) return std::nullopt;
  std::string json = std::move(it->second);
  kept_.erase(it);
  return json;
}

}  // namespace orvale_app_lib::platform
