// Runs one whole sync of a music folder into a Serato folder, the way run_sync
// does, so that a test can kill it part-way and inspect what is left on disk.
// Pairs of paths after the two folders are moves made first, the way
// apply_crate_changes makes them. "planned" on standard output marks the
// moment before anything is written.
#include <cstdio>
#include <vector>

#include "sync/engine.h"
#include "sync/reorganize.h"

namespace engine = orvale_app_lib::sync::engine;
namespace reorganize = orvale_app_lib::sync::reorganize;

namespace {

int failed(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

void mark_planned() {
  std::fputs("planned\n", stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: sync_victim <music folder> <serato folder> [<from> <to>]...\n");
    return 2;
  }
  const engine::SyncOptions options{argv[1], argv[2], true};
  std::vector<reorganize::CrateFileOperation> moves;
  for (int at = 3; at + 1 < argc; at += 2) moves.push_back({argv[at], argv[at + 1]});
  if (!moves.empty()) {
    mark_planned();
    const auto moved = reorganize::apply_reorganization(argv[1], argv[2], moves);
    if (!moved) return failed(moved.error().message);
  }
  const auto plan = engine::plan_sync(options);
  if (!plan) return failed(plan.error().message);
  if (moves.empty()) mark_planned();
  const auto summary = engine::apply_sync(options, *plan, {});
  if (!summary) return failed(summary.error().message);
  return 0;
}
