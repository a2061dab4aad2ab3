#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace orvale_test {

// A running sync_victim and the read end of its standard output.
struct Victim {
  pid_t pid = -1;
  int output = -1;
};

// The moves, when given, are made before the sync as apply_crate_changes
// makes them; `options` go before them.
Victim start_victim(
    const std::filesystem::path& music, const std::filesystem::path& serato,
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& moves = {},
    const std::vector<std::string>& options = {});

// Blocks until the victim has planned and is about to write.
void wait_planned(Victim& victim);

// 0 when the victim finished its sync, the signal number when it was killed.
int wait_victim(const Victim& victim);

// Waits for the victim's end, its marks read and let be; 0 when it finished
// its sync, the signal number when it was killed.
int wait_unmarked(Victim& victim);

// The end of a victim meant to fail: its exit status and its whole standard
// output, which ends with its message.
struct Failed {
  int status = -1;
  std::string output;
};
Failed wait_failed(Victim& victim);

}  // namespace orvale_test
