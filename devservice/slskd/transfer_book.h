#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devservice/slskd/catalogue.h"

namespace orvale_slskd_standin {

// The daemon's downloads. Each moves on one state per step after it was
// requested; the state is brought up to date whenever the book is read, and
// the file is written as slskd does: into <incomplete>/<remote parent>/ while
// it runs, then moved to <downloads>/<remote parent>/<name> (a name already
// taken there gets "_<ticks>" before its extension). Like slskd, it may report
// a download done before the move: `move_delay` later, or once the user's
// downloads have been read `move_after_polls` more times (a step a test
// drives, not a wait).
class TransferBook {
 public:
  static constexpr std::chrono::milliseconds kStep{50};

  TransferBook(const Catalogue& catalogue, std::filesystem::path downloads,
               std::filesystem::path incomplete,
               std::chrono::milliseconds move_delay = std::chrono::milliseconds(0),
               int move_after_polls = 0);
  ~TransferBook();

  void enqueue(const std::string& username, const std::string& filename, std::int64_t size);
  // slskd refuses a remote name holding a "." or ".." segment outright.
  static bool is_refused_name(const std::string& filename);
  // slskd's UserResponse for one user, or nothing when it has no downloads.
  std::optional<nlohmann::ordered_json> user_downloads(const std::string& username);
  // One UserResponse per user.
  nlohmann::ordered_json all_downloads();

  struct Transfer;

 private:
  void bring_up_to_date(Transfer& t, std::chrono::steady_clock::time_point now);
  nlohmann::ordered_json user_json(const std::string& username) const;

  const Catalogue& catalogue_;
  std::filesystem::path downloads_;
  std::filesystem::path incomplete_;
  std::chrono::milliseconds move_delay_;
  int move_after_polls_;
  std::mutex mu_;
  std::vector<Transfer> transfers_;
  // The late moves under way; joined when the book goes.
  std::vector<std::thread> movers_;
};

}  // namespace orvale_slskd_standin
