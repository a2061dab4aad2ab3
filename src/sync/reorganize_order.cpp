#include <vector>

#include "sync/reorganize_batch.h"

namespace orvale_app_lib::sync::reorganize {

namespace {

bool strictly_within(const std::filesystem::path& path, const std::filesystem::path& base) {
  return path != base && is_within(path, base);
}

// Whether `later` (sent after `earlier`) has to be made first.
bool goes_first(const Move& earlier, const Move& later) {
  // It frees the earlier move's destination, when something is there now;
  // otherwise it moves on what the earlier move puts there.
  if (earlier.to == later.from) return later.present;
  // It brings the earlier move's source, which is not there yet.
  if (later.to == earlier.from && !earlier.present) return true;
  // It moves something out of the folder that the earlier move takes away.
  return strictly_within(later.from, earlier.from);
}

// Whether `later` has to stay after `earlier`, when it need not go first.
bool stays_after(const Move& earlier, const Move& later) {
  return later.to == earlier.from || later.from == earlier.to ||
         strictly_within(earlier.from, later.from) || strictly_within(later.from, earlier.to) ||
         strictly_within(earlier.to, later.from);
}

}  // namespace

std::vector<Move> workable_order(std::vector<Move> moves) {
  const std::size_t n = moves.size();
  // needs[b] lists the moves that have to be made before b.
  std::vector<std::vector<std::size_t>> needs(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (goes_first(moves[i], moves[j]))
        needs[i].push_back(j);
      else if (stays_after(moves[i], moves[j]))
        needs[j].push_back(i);
    }
  }
  std::vector<bool> taken(n, false);
  const auto ready = [&](std::size_t at) {
    for (std::size_t before : needs[at])
      if (!taken[before]) return false;
    return true;
  };
  std::vector<Move> ordered;
  ordered.reserve(n);
  while (ordered.size() < n) {
    // The first move sent that can go now; in a cycle the first left, and the
    // check on names then refuses what cannot be made.
    std::size_t next = n;
    for (std::size_t at = 0; at < n && next == n; ++at)
      if (!taken[at] && ready(at)) next = at;
    for (std::size_t at = 0; at < n && next == n; ++at)
      if (!taken[at]) next = at;
    taken[next] = true;
    ordered.push_back(moves[next]);
  }
  return ordered;
}

}  // namespace orvale_app_lib::sync::reorganize
