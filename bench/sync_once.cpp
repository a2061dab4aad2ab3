// One run_sync over the given folders in a process of its own, as a user who
// opens the program and syncs runs it: a cold heap and nothing read before.
// Prints the seconds the command took, from its call to its answer (the
// libraries this program loads at its start are the window's, loaded long
// before a user syncs). Exits 0 when the run answered, 1 when it failed.
#include <chrono>
#include <cstdio>

#include "commands/sync_commands.h"
#include "support/test_support.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MUSIC_FOLDER SERATO_FOLDER\n", argv[0]);
    return 2;
  }
  orvale_test::FakeAppHandle app;
  const auto start = std::chrono::steady_clock::now();
  const auto summary = orvale_app_lib::commands::run_sync(app, {argv[1], argv[2], true});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!summary.ok()) {
    std::fprintf(stderr, "%s\n", summary.error().message.c_str());
    return 1;
  }
  std::printf("%.6f seconds; created %zu updated %zu unchanged %zu\n", took.count(),
              summary->created, summary->updated, summary->unchanged);
  return 0;
}
