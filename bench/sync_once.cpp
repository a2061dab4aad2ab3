// One run_sync over the given folders in a process of its own, as a user who
// opens the program and syncs runs it: a cold heap and nothing read before.
// Exits 0 when the run answered, 1 when it failed.
#include <cstdio>

#include "commands/sync_commands.h"
#include "support/test_support.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MUSIC_FOLDER SERATO_FOLDER\n", argv[0]);
    return 2;
  }
  orvale_test::FakeAppHandle app;
  const auto summary = orvale_app_lib::commands::run_sync(app, {argv[1], argv[2], true});
  if (!summary.ok()) {
    std::fprintf(stderr, "%s\n", summary.error().message.c_str());
    return 1;
  }
  std::printf("created %zu updated %zu unchanged %zu\n", summary->created, summary->updated,
              summary->unchanged);
  return 0;
}
