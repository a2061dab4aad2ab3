// Runs one whole sync of a music folder into a Serato folder, the way run_sync
// does, so that a test can kill it part-way and inspect what is left on disk.
// Pairs of paths after the two folders are moves made first, the way
// apply_crate_changes makes them, with the additions given by "--add <crate>
// <track>". "planned" on standard output marks the moment before anything is
// written. "--die-before-rename <n>" kills the run just before its n-th
// rename, whether of a folder or of a file written beside its target, so a
// test can stop it at every step in turn. "--die-before-rename-from <text>"
// kills it just before the first rename whose source path begins with the
// text, so a test can stop it at one chosen step; "--fail-rename-from <text>"
// makes every such rename fail with EIO instead. A run that fails says why on
// standard output too, after its marks.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sync/engine.h"
#include "sync/reorganize.h"

namespace engine = orvale_app_lib::sync::engine;
namespace reorganize = orvale_app_lib::sync::reorganize;

namespace {

long renames_left = -1;      // none: never killed
std::string dying_source;    // empty: never killed
std::string failing_source;  // empty: every rename is made

bool starts_with(const std::string& prefix, const char* path) {
  return !prefix.empty() && std::string_view(path).starts_with(prefix);
}

void count_rename(const char* from) {
  if (renames_left > 0 && --renames_left == 0) ::raise(SIGKILL);
  if (starts_with(dying_source, from)) ::raise(SIGKILL);
}

int failed(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fprintf(stdout, "%s\n", message.c_str());
  return 1;
}

void mark_planned() {
  std::fputs("planned\n", stdout);
  std::fflush(stdout);
}

}  // namespace

// Every rename of the program, the standard library's included, comes through here.
extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned flags) noexcept {
  count_rename(from);
  if (starts_with(failing_source, from)) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}
extern "C" int renameat(int from_dir, const char* from, int to_dir, const char* to) noexcept {
  return renameat2(from_dir, from, to_dir, to, 0);
}
extern "C" int rename(const char* from, const char* to) noexcept {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: sync_victim <music folder> <serato folder> [--die-before-rename <n>] "
                 "[--die-before-rename-from <path>] [--fail-rename-from <path>] "
                 "[--add <crate> <track>]... "
                 "[<from> <to>]...\n");
    return 2;
  }
  const engine::SyncOptions options{argv[1], argv[2], true};
  std::vector<reorganize::CrateFileOperation> moves;
  std::vector<reorganize::CrateReferenceAddition> additions;
  for (int at = 3; at + 1 < argc; at += 2) {
    const std::string_view arg = argv[at];
    if (arg == "--die-before-rename") {
      renames_left = std::atol(argv[at + 1]);
    } else if (arg == "--die-before-rename-from") {
      dying_source = argv[at + 1];
    } else if (arg == "--fail-rename-from") {
      failing_source = argv[at + 1];
    } else if (arg == "--add" && at + 2 < argc) {
      additions.push_back({argv[at + 2], argv[at + 1]});
      ++at;
    } else {
      moves.push_back({argv[at], argv[at + 1]});
    }
  }
  const bool reorganizes = !moves.empty() || !additions.empty();
  if (reorganizes) {
    mark_planned();
    const auto moved = reorganize::apply_reorganization(argv[1], argv[2], moves, additions);
    if (!moved) return failed(moved.error().message);
  }
  const auto plan = engine::plan_sync(options);
  if (!plan) return failed(plan.error().message);
  if (!reorganizes) mark_planned();
  const auto summary = engine::apply_sync(options, *plan, {});
  if (!summary) return failed(summary.error().message);
  return 0;
}
