// Runs one whole sync of a music folder into a Serato folder, the way run_sync
// does, so that a test can kill it part-way and inspect what is left on disk.
// "planned" on standard output marks the end of planning: nothing is written
// before it.
#include <cstdio>

#include "sync/engine.h"

namespace engine = orvale_app_lib::sync::engine;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sync_victim <music folder> <serato folder>\n");
    return 2;
  }
  const engine::SyncOptions options{argv[1], argv[2], true};
  const auto plan = engine::plan_sync(options);
  if (!plan) {
    std::fprintf(stderr, "%s\n", plan.error().message.c_str());
    return 1;
  }
  std::fputs("planned\n", stdout);
  std::fflush(stdout);
  const auto summary = engine::apply_sync(options, *plan, {});
  if (!summary) {
    std::fprintf(stderr, "%s\n", summary.error().message.c_str());
    return 1;
  }
  return 0;
}
