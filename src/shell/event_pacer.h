#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvale_app_lib::shell {

// One event on its way to the page, with the listeners it was emitted to.
struct PendingEvent {
  std::string name;
  std::vector<std::uint64_t> ids;
  nlohmann::ordered_json payload;
};

// Holds events between deliveries, so that a flood of progress reaches the
// page as a few batches a frame can follow, never as one script per report.
// Order is kept: a report only takes the place of the one just before it,
// when both are progress of the same kind for the same listeners.
class EventPacer {
 public:
  // Answers true when no delivery was due yet: the caller then arranges one
  // `take` soon. Safe from any thread.
  bool add(PendingEvent event);
  // Every waiting event, in the order emitted.
  std::vector<PendingEvent> take();

 private:
  std::mutex mu_;
  std::vector<PendingEvent> waiting_;
  bool due_ = false;
};

// What tells one progress report's kind apart: reports of one kind stand for
// each other, the latest saying all the page needs. Nothing for events that
// must each arrive (phase steps of a connect, a track's download result) or
// that come a few a second anyway (a single download's stages).
std::optional<std::string> progress_kind(const std::string& event,
                                         const nlohmann::ordered_json& payload);

}  // namespace orvale_app_lib::shell
